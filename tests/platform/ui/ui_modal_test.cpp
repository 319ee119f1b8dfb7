// Modal runs: which windows a dialog, box or chooser blocks while it is up, and the program's end
// that closes every one at once from another thread and lets none open afterwards.
#include "platform/ui/ui_modal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_folder.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_toplevel.h"
#include "tests/support/wait_until.h"

namespace ui_modal_test {

const char kModuleTag = 0;
constexpr int32_t kTemplateId = 4711;

intptr_t QuietProc(UIWindow, uint32_t, uintptr_t, intptr_t) { return 0; }

UIWindowClass MainClass(const char* name) {
  UIWindowClass windowClass;
  windowClass.className = name;
  windowClass.title = name;
  windowClass.menu = {{"&File", {{7, "E&xit"}}}};
  windowClass.proc = &QuietProc;
  return windowClass;
}

void RegisterTemplate() {
  UIDialogTemplate dialog;
  dialog.id = kTemplateId;
  dialog.caption = "Question";
  UIItemTemplate ok;
  ok.id = kUIIdOk;
  ok.kind = UIItemKind::kButton;
  ok.text = "OK";
  dialog.items.push_back(ok);
  UIRegisterDialogTemplate(&kModuleTag, dialog);
}

class UIModalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTemplate();
    script_.topLevel = [](UIWindow, const std::string&) { return true; };
  }
  void TearDown() override {
    UIResetHeadlessScript();
    UIAllowModalRuns();
    // The posted menu commands belong to nobody.
    UIMessage message;
    while (UIPeekMessage(&message) != 0) {
    }
  }
  UIHeadlessScript script_;
};

// Each kind of modal run, started with an owner.
struct ModalKind {
  const char* name;
  std::function<void(UIWindow owner)> run;
};

std::vector<ModalKind> Kinds() {
  return {
      {"dialog", [](UIWindow owner) {
         UIDialogBoxParam(&kModuleTag, kTemplateId, owner, &QuietProc, 0);
       }},
      {"message box", [](UIWindow owner) { UIMessageBox(owner, "Sure?", "Question", kUIMbOk); }},
      {"file chooser", [](UIWindow owner) {
         UIFileDialog request;
         request.owner = owner;
         UIChooseFile(request, nullptr);
       }},
      {"folder chooser", [](UIWindow owner) {
         UIFolderDialog request;
         request.owner = owner;
         UIChooseFolder(request, nullptr);
       }},
  };
}

// Without an owner a run blocks every top-level window; with one, that owner only. A blocked
// window takes no menu command and no key; once the run is over it takes them again.
TEST_F(UIModalTest, ARunBlocksItsOwnerOrWithoutOneEveryTopLevelWindow) {
  std::function<void()> during;
  script_.dialog = [&](UIWindow w, UIModule, int32_t) {
    during();
    UIEndDialog(w, kUIIdOk);
  };
  script_.messageBox = [&](UIWindow, const std::string&, const std::string&, uint32_t) {
    during();
    return kUIIdOk;
  };
  script_.chooseFile = [&](const UIFileDialog&) -> std::optional<std::string> {
    during();
    return std::nullopt;
  };
  script_.chooseFolder = [&](const UIFolderDialog&) -> std::optional<std::string> {
    during();
    return std::nullopt;
  };
  UIScopedHeadlessScript scope(script_);
  UIWindow main = UICreateTopLevelWindow(&kModuleTag, MainClass("MAIN"));
  UIWindow other = UICreateTopLevelWindow(&kModuleTag, MainClass("OTHER"));
  ASSERT_NE(main, nullptr);
  ASSERT_NE(other, nullptr);

  struct Owner {
    const char* name;
    UIWindow owner;
    bool mainBlocked, otherBlocked;
  };
  for (const Owner& row : {Owner{"no owner", nullptr, true, true},
                           Owner{"owned by main", main, true, false}}) {
    for (const ModalKind& kind : Kinds()) {
      SCOPED_TRACE(std::string(kind.name) + ", " + row.name);
      bool ran = false;
      during = [&] {
        ran = true;
        EXPECT_EQ(UIModalRunCount(), 1);
        EXPECT_EQ(UIIsWindowBlocked(main), row.mainBlocked ? 1 : 0);
        EXPECT_EQ(UIIsWindowBlocked(other), row.otherBlocked ? 1 : 0);
        EXPECT_EQ(UIChooseMenuItem(main, 7), row.mainBlocked ? 0 : 1);
        EXPECT_EQ(UIPressKey(main, 'x', true), row.mainBlocked ? 0 : 1);
        EXPECT_EQ(UIChooseMenuItem(other, 7), row.otherBlocked ? 0 : 1);
      };
      kind.run(row.owner);
      EXPECT_TRUE(ran);
      EXPECT_EQ(UIModalRunCount(), 0);
      EXPECT_EQ(UIIsWindowBlocked(main), 0);
      EXPECT_EQ(UIChooseMenuItem(main, 7), 1);
    }
  }
  UIDestroyWindowFromAnyThread(main);
  UIDestroyWindowFromAnyThread(other);
}

// The program's end, from another thread: the dialog up ends as Cancel ends it, and from then on
// no dialog, box or chooser shows; each answers as one that cannot be shown.
TEST_F(UIModalTest, TheEndClosesTheRunUpAndEveryLaterOneReturnsAtOnce) {
  std::atomic<bool> up{false};
  int shown = 0;
  script_.dialog = [&](UIWindow w, UIModule, int32_t) {
    ++shown;
    up = true;
    // Nobody answers: only the end closes it.
    EXPECT_TRUE(testsupport::WaitUntil([w] { return UIIsDialogEnded(w) != 0; }))
        << "the end never closed the dialog";
  };
  script_.messageBox = [&](UIWindow, const std::string&, const std::string&, uint32_t) {
    ++shown;
    return kUIIdOk;
  };
  script_.chooseFile = [&](const UIFileDialog&) -> std::optional<std::string> {
    ++shown;
    return "/tmp/x.pdf";
  };
  script_.chooseFolder = [&](const UIFolderDialog&) -> std::optional<std::string> {
    ++shown;
    return "/tmp";
  };
  UIScopedHeadlessScript scope(script_);
  std::thread ender([&] {
    EXPECT_TRUE(testsupport::WaitUntil([&] { return up.load(); })) << "the dialog never came up";
    UIEndModalRuns();
  });
  EXPECT_EQ(UIDialogBoxParam(&kModuleTag, kTemplateId, nullptr, &QuietProc, 0), kUIIdCancel);
  ender.join();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(UIModalRunsEnded(), 1);

  EXPECT_EQ(UIDialogBoxParam(&kModuleTag, kTemplateId, nullptr, &QuietProc, 0), -1);
  EXPECT_EQ(UIMessageBox(nullptr, "Sure?", "Question", kUIMbOk), 0);
  std::string chosen;
  EXPECT_EQ(UIChooseFile(UIFileDialog{}, &chosen), 0);
  EXPECT_EQ(UIChooseFolder(UIFolderDialog{}, &chosen), 0);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(UIModalRunCount(), 0);

  UIAllowModalRuns();
  EXPECT_EQ(UIMessageBox(nullptr, "Sure?", "Question", kUIMbOk), kUIIdOk);
  EXPECT_EQ(shown, 2);
}

}  // namespace ui_modal_test
