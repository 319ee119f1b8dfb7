// The signals that end an update-mode split, given from hooks at known points of the run as the
// signal thread gives them: the second is a second Stop, so the fragments still held are
// published at once and every jump of every fragment published lands; what the third leaves
// is kept and said.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/cli/cli_app.h"
#include "apps/common/job_ending.h"
#include "engine/job/held_leftovers.h"
#include "engine/job/split_job_table.h"
#include "engine/worker/job_progress.h"
#include "pdflib/document/held.h"
#include "pdflib/document/save_target.h"
#include "pdflib/errors/report.h"
#include "platform/sys/temp_root.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_modal.h"
#include "tests/support/external_tools.h"
#include "tests/support/fixtures.h"
#include "tests/support/jump_summary.h"
#include "tests/support/scopes.h"
#include "tests/support/wait_until.h"

namespace cli_stop_again_test {

namespace fs = std::filesystem;
using testsupport::Quoted;

// The headless back end, plus a hook on every item text shown; the hook runs on the thread that
// set the text, before that thread goes on.
class HookedHeadless : public UIBackend {
 public:
  explicit HookedHeadless(std::function<void(UIWindow, int32_t)> changed)
      : changed_(std::move(changed)) {}
  intptr_t RunModalDialog(UIWindow window, intptr_t param) override {
    return inner_->RunModalDialog(window, param);
  }
  bool CreateModelessDialog(UIWindow window, intptr_t param) override {
    return inner_->CreateModelessDialog(window, param);
  }
  bool CreateTopLevelWindow(UIWindow window) override {
    return inner_->CreateTopLevelWindow(window);
  }
  int ShowMessageBox(UIWindow owner, const std::string& text, const std::string& caption,
                     uint32_t flags) override {
    return inner_->ShowMessageBox(owner, text, caption, flags);
  }
  std::optional<std::string> ChooseFile(const UIFileDialog& request) override {
    return inner_->ChooseFile(request);
  }
  void EndModalRuns() override { inner_->EndModalRuns(); }
  void ItemChanged(UIWindow window, int32_t itemId) override { changed_(window, itemId); }

 private:
  std::shared_ptr<UIBackend> inner_ = UIMakeHeadlessBackend();
  std::function<void(UIWindow, int32_t)> changed_;
};

class CliStopAgainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testsupport::RunCommand("/usr/bin/python3 -c 'import pikepdf'") != 0) {
      GTEST_SKIP() << "python3-pikepdf is needed";
    }
    first_ = gFirstErrorCode.exchange(0);
    fs::create_directories(dir_.File("tmp"));
    fs::create_directories(Out());
  }
  void TearDown() override {
    // The signals closed every dialog for the process; tests after this one open their own.
    UIAllowModalRuns();
    SetReportsToStandardError(0);
    gFirstErrorCode.store(first_);
  }

  std::string Out() const { return dir_.File("out") + "/"; }
  static std::string Fragment(int number) {
    return "names-to-next-page_" + std::to_string(number) + ".pdf";
  }

  // The jumps of every fragment in the output folder; each fragment must be whole.
  std::string Jumps() {
    const std::string script = dir_.File("jumps.py");
    testsupport::WriteFile(script, testsupport::kJumpSummaryScript);
    std::string files;
    for (const auto& entry : fs::directory_iterator(Out())) files += " " + Quoted(entry.path());
    std::string output;
    EXPECT_EQ(testsupport::RunCommand("/usr/bin/python3 " + Quoted(script) + files, &output), 0)
        << output;
    return output;
  }

  std::vector<std::string> Published() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Out())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testsupport::TempDir dir_;
  testsupport::EnvScope tmpdir_{"TMPDIR", dir_.File("tmp")};
  testsupport::SilentModeScope loud_{0};
  uint32_t first_ = 0;
};

// Six pages that link to the next by name, into single pages. The first signal comes as the
// third fragment is counted (the run stops there, three fragments held), the second as the
// navigation update closes the first of them: the other two are published at once, without
// their jumps but with the names the first one jumps to.
TEST_F(CliStopAgainTest, ASecondSignalInTheUpdatePublishesWhatIsHeldAndEveryJumpLands) {
  std::atomic<UIWindow> progress{nullptr};
  std::atomic<SplitJob*> job{nullptr};
  bool firstGiven = false;
  bool secondGiven = false;
  UIHeadlessScript script;
  script.modeless = [&](UIWindow window, UIModule, int32_t templateId) {
    if (templateId == kJobProgressTemplate && SplitJobTableCount() > 0) {
      job.store(SplitJobTableGet(SplitJobTableCount() - 1));
      progress.store(window);
    }
    return true;
  };
  UIScopedHeadlessScript scope(script);
  auto hooked = std::make_shared<HookedHeadless>([&](UIWindow window, int32_t item) {
    if (window != progress.load() || job.load() == nullptr) return;
    const std::string text = UIItemText(window, item);
    if (!firstGiven && item == kJobItemFilesDone && text == "3") {
      firstGiven = true;
      CliAskForTheEnd();  // what the signal thread does
      EXPECT_TRUE(testsupport::WaitUntil([&] { return job.load()->cancel.load() == 1; }));
    } else if (firstGiven && !secondGiven && item == kJobItemStatus &&
               text == "Closing holded fragment") {
      secondGiven = true;
      CliAskToStopAgain();  // what the signal thread does
      EXPECT_TRUE(testsupport::WaitUntil([&] { return job.load()->cancel.load() == 2; }));
    }
  });
  const auto previous = UISetBackend(hooked);
  const std::string log = dir_.File("status.log");
  OpenStatusLog(log.c_str());
  const std::string input =
      std::string(QUORVEX_SOURCE_DIR) + "/tests/fixtures/real-world/names-to-next-page.pdf";
  const ErrorNumber result = CliRun({"-i", input, "-o", Out(), "-k", "1", "-ne"}, CliOptions{});
  UISetBackend(previous);
  EXPECT_EQ(result, kErrUserCancel);
  EXPECT_TRUE(secondGiven);

  EXPECT_EQ(Published(), (std::vector<std::string>{Fragment(1), Fragment(2), Fragment(3)}));
  const std::string jumps = Jumps();
  EXPECT_EQ(jumps.find("BAD"), std::string::npos) << jumps;
  // The first fragment was updated: by name into the second, published after the second Stop.
  EXPECT_NE(jumps.find(Fragment(1) + " page 0 link -> " + Fragment(2) + " 0\n"),
            std::string::npos)
      << jumps;
  EXPECT_EQ(jumps.find(Fragment(2) + " page 0 link"), std::string::npos) << jumps;
  const std::string said = testsupport::ReadFile(log);
  EXPECT_NE(said.find(std::string(kTextHeldStoppedAgain) + " 2, the first " + Out() +
                      Fragment(2)),
            std::string::npos)
      << said;
  // Nothing is left held.
  std::string root;
  ASSERT_EQ(PlatformTempRoot(&root, nullptr), 0u);
  for (const auto& folder : fs::directory_iterator(root)) {
    EXPECT_TRUE(fs::is_empty(folder.path())) << folder.path();
  }
}

// The third signal ends the program at once: before it does, the fragments its runs still hold
// are renamed in their job folders to names that no later run's clean-up removes, and the text
// says how many and where. Other files, other processes' folders and kept fragments stay.
TEST_F(CliStopAgainTest, WhatTheThirdSignalLeavesIsKeptAndSaid) {
  std::string root;
  ASSERT_EQ(PlatformTempRoot(&root, nullptr), 0u);
  const std::string ours = root + PlatformJobFolderName(getpid(), "0badf00d") + "/";
  const std::string empty = root + PlatformJobFolderName(getpid(), "0badf00e") + "/";
  const std::string other = root + PlatformJobFolderName(getpid() + 1, "0badf00d") + "/";
  for (const std::string& folder : {ours, empty, other}) fs::create_directories(folder);
  for (const char* name : {"0-a.pdf", "12-b.pdf", "kept-3-c.pdf", "notes.txt"}) {
    testsupport::WriteFile(ours + name, name);
  }
  testsupport::WriteFile(other + "0-a.pdf", "another process's");

  const auto kept = SplitJobKeepHeldFragments();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].folder, ours);
  EXPECT_EQ(kept[0].count, 2);
  EXPECT_EQ(testsupport::ReadFile(ours + "kept-0-a.pdf"), "0-a.pdf");
  EXPECT_EQ(testsupport::ReadFile(ours + "kept-12-b.pdf"), "12-b.pdf");
  EXPECT_FALSE(testsupport::FileExists(ours + "0-a.pdf"));
  EXPECT_EQ(testsupport::ReadFile(ours + "kept-3-c.pdf"), "kept-3-c.pdf");
  EXPECT_EQ(testsupport::ReadFile(ours + "notes.txt"), "notes.txt");
  EXPECT_EQ(testsupport::ReadFile(other + "0-a.pdf"), "another process's");
  EXPECT_EQ(SplitJobKeptFragmentsText(kept),
            std::string(kTextEndedAtOnceKept) + " 2 in " + ours);

  // What the program says on its way out, on standard error and in the status log.
  const std::string log = dir_.File("status.log");
  OpenStatusLog(log.c_str());
  testsupport::WriteFile(ours + "13-d.pdf", "d");
  std::string collected;
  CollectStandardErrorReports(&collected);
  SayWhatTheEndLeaves();
  SayWhatTheEndLeaves();  // nothing held any more
  CollectStandardErrorReports(nullptr);
  CloseStatusLog();
  const std::string first = std::string(kTextEndedAtOnceKept) + " 1 in " + ours;
  EXPECT_NE(collected.find(first), std::string::npos) << collected;
  EXPECT_NE(collected.find(kTextEndedAtOnceNothingHeld), std::string::npos) << collected;
  EXPECT_NE(testsupport::ReadFile(log).find(first), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(ours + "kept-13-d.pdf"), "d");
  fs::remove_all(ours);
  fs::remove_all(empty);
  fs::remove_all(other);
}

// The third signal, from the moment a save is writing a fragment beside its target and another
// fragment is held: the half-written file goes from the output folder, the held one is kept and
// counted once, and the last line on standard error is still the error line. Run in a child
// process, which it ends.
TEST_F(CliStopAgainTest, TheThirdSignalLeavesNothingHalfWrittenAndEndsWithTheErrorLine) {
  GTEST_FLAG_SET(death_test_style, "fast");
  std::string root;
  ASSERT_EQ(PlatformTempRoot(&root, nullptr), 0u);
  const std::string out = Out();
  const auto end = [&] {
    SaveTarget writing;
    if (SaveTargetPrepareOpen(&writing, (out + "a.pdf").c_str(), 0) != 0) _exit(1);
    const std::string job = root + PlatformJobFolderName(getpid(), "0badf00d") + "/";
    fs::create_directories(job);
    testsupport::WriteFile(job + "0-b.pdf", "held");
    _exit(CliEndAtOnceStatus());
  };
  EXPECT_EXIT(end(), ::testing::ExitedWithCode(104),
              "under names that begin with \"kept-\": 1 in [^\n]*0badf00d/\n"
              "quorvexcl: error 104: [^\n]*\n$");
  EXPECT_TRUE(fs::is_empty(out)) << "a half-written file stayed";
  int kept = 0;
  for (const auto& folder : fs::directory_iterator(root)) {
    const std::string name = folder.path().filename().string();
    if (name.size() < 9 || name.substr(name.size() - 9) != "-0badf00d") continue;
    EXPECT_EQ(testsupport::ReadFile(folder.path().string() + "/kept-0-b.pdf"), "held");
    EXPECT_FALSE(testsupport::FileExists(folder.path().string() + "/0-b.pdf"));
    ++kept;
    fs::remove_all(folder.path());
  }
  EXPECT_EQ(kept, 1);
}

}  // namespace cli_stop_again_test
