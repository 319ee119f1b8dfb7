// Runs the windowed program in-process against the headless back end: each modal dialog is
// played by the handler registered for its template; message boxes and choosers are recorded
// and answered from queues. The profile, the status log, silent mode and the first error reported
// are reset per test.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "apps/gui/gui_app.h"
#include "apps/gui/gui_resources.h"
#include "apps/gui/main_dialog.h"
#include "pdflib/errors/report.h"
#include "platform/sys/user_dirs.h"
#include "platform/ui/ui_folder.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_profile.h"
#include "tests/support/fixtures.h"

namespace guitest {

struct Box {
  std::string text;
  std::string caption;
  uint32_t flags;
};

class GuiHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    GuiRegisterResources(gGuiInstance);
    std::remove(GuiProfilePath().c_str());
    std::remove(GuiStatusLogPath("quorvexgui").c_str());
    gSilentMode = 0;
    // The exit status of a signalled run comes from the first error reported: each run starts
    // with none, as the program does.
    gFirstErrorCode = 0;
  }
  void TearDown() override {
    CloseStatusLog();
    gSilentMode = 0;
  }

  // Plays template's dialog with handler while the scope lasts.
  void On(int32_t templateId, std::function<void(UIWindow)> handler) {
    std::lock_guard<std::mutex> lock(lock_);
    handlers_[templateId] = std::move(handler);
  }
  void ChooseNext(std::optional<std::string> path) {
    std::lock_guard<std::mutex> lock(lock_);
    choices_.push_back(std::move(path));
  }

  // Runs the whole program once; the main dialog is played by main. Help looks for the guide
  // from programFolder when one is given.
  int RunProgram(std::function<void(UIWindow)> main, const std::string& programFolder = {}) {
    On(kMainTemplate, std::move(main));
    UIHeadlessScript script;
    script.dialog = [this](UIWindow window, UIModule, int32_t id) {
      std::function<void(UIWindow)> handler;
      {
        std::lock_guard<std::mutex> lock(lock_);
        auto found = handlers_.find(id);
        if (found != handlers_.end()) handler = found->second;
        opened_.push_back(id);
      }
      if (handler) handler(window);
    };
    script.messageBox = [this](UIWindow, const std::string& text, const std::string& caption,
                               uint32_t flags) {
      std::lock_guard<std::mutex> lock(lock_);
      boxes_.push_back({text, caption, flags});
      return kUIIdOk;
    };
    script.chooseFile = [this](const UIFileDialog& request) -> std::optional<std::string> {
      std::lock_guard<std::mutex> lock(lock_);
      requests_.push_back(request);
      if (choices_.empty()) return std::nullopt;
      auto next = choices_.front();
      choices_.pop_front();
      return next;
    };
    // Both choosers answer from the one queue, in the order the user opens them.
    script.chooseFolder = [this](const UIFolderDialog& request) -> std::optional<std::string> {
      std::lock_guard<std::mutex> lock(lock_);
      folderRequests_.push_back(request);
      if (choices_.empty()) return std::nullopt;
      auto next = choices_.front();
      choices_.pop_front();
      return next;
    };
    UIScopedHeadlessScript scope(std::move(script));
    return programFolder.empty() ? GuiRun() : GuiRun(programFolder);
  }

  std::vector<Box> Boxes() {
    std::lock_guard<std::mutex> lock(lock_);
    return boxes_;
  }
  std::vector<int32_t> Opened() {
    std::lock_guard<std::mutex> lock(lock_);
    return opened_;
  }
  std::vector<UIFileDialog> Requests() {
    std::lock_guard<std::mutex> lock(lock_);
    return requests_;
  }
  std::vector<UIFolderDialog> FolderRequests() {
    std::lock_guard<std::mutex> lock(lock_);
    return folderRequests_;
  }

  static std::string Profile(const char* key) {
    return UIProfileGetString(GuiProfilePath(), kProfileSection, key, "<missing>");
  }
  static void Store(const char* key, const std::string& value) {
    UIProfileWriteString(GuiProfilePath(), kProfileSection, key, value);
  }

 private:
  std::mutex lock_;
  std::map<int32_t, std::function<void(UIWindow)>> handlers_;
  std::deque<std::optional<std::string>> choices_;
  std::vector<Box> boxes_;
  std::vector<int32_t> opened_;
  std::vector<UIFileDialog> requests_;
  std::vector<UIFolderDialog> folderRequests_;
};

}  // namespace guitest
