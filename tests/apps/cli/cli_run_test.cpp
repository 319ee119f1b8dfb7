// The program's life in-process: its window and menu played by a headless script, the File
// Exit status, the double warning of a full job table, and the ending that stops running jobs.
#include "apps/cli/cli_app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/cli/cli_starts.h"
#include "apps/cli/cli_window.h"
#include "engine/job/split_job_table.h"
#include "pdflib/errors/report.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_headless.h"
#include "platform/sys/thread.h"
#include "platform/ui/ui_queue.h"
#include "platform/ui/ui_modal.h"
#include "platform/ui/ui_toplevel.h"
#include "tests/support/fixtures.h"
#include "tests/support/scopes.h"

namespace cli_run_test {

namespace fs = std::filesystem;

class CliRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    first_ = gFirstErrorCode.exchange(0);
    SplitJobSetBatchMode(0);
  }
  void TearDown() override {
    // A run that was asked to end leaves dialogs ended for the process; tests after this one
    // open their own.
    UIAllowModalRuns();
    SetReportsToStandardError(0);
    SetResourceModule(nullptr);
    SplitJobSetBatchMode(0);
    gFirstErrorCode.store(first_);
  }

  testsupport::SilentModeScope loud_{0};
  uint32_t first_ = 0;
};

TEST_F(CliRunTest, WithoutTokensTheWindowServesItsMenuUntilFileExit) {
  UIHeadlessScript script;
  std::vector<UIMenuPopup> menu;
  std::string className;
  std::vector<uint32_t> beeps;
  script.topLevel = [&](UIWindow window, const std::string& name) {
    className = name;
    menu = UIGetWindowMenu(window);
    // What the user does once the window shows: a Debug entry, then File, Exit.
    UIChooseMenuItem(window, kCliCmdLogFirstPage);
    UIChooseMenuItem(window, kCliCmdExit);
    return true;
  };
  script.beep = [&](uint32_t frequency, uint32_t duration) {
    beeps.push_back(frequency);
    beeps.push_back(duration);
  };
  UIScopedHeadlessScript scope(script);
  EXPECT_EQ(CliRun({}, CliOptions{}), 0u);
  EXPECT_EQ(SplitJobGetBatchMode(), 0);
  EXPECT_EQ(className, "QUORVEX");
  EXPECT_EQ(beeps, (std::vector<uint32_t>{300, 300}));

  std::vector<std::string> popups;
  for (const auto& popup : menu) popups.push_back(popup.caption);
  EXPECT_EQ(popups,
            (std::vector<std::string>{"&File", "Manual", "Watched Folder", "Debug", "&Help"}));
  ASSERT_EQ(menu.size(), 5u);
  std::vector<int32_t> debug;
  for (const auto& item : menu[3].items) debug.push_back(item.id);
  EXPECT_EQ(debug, (std::vector<int32_t>{32786, 32787, 32773, 32774, 32784, 32776, 32782, 32785}));
  EXPECT_EQ(menu[0].items.at(0).caption, "E&xit");
  EXPECT_EQ(menu[4].items.at(0).caption, "&About ...");
}

TEST_F(CliRunTest, FileExitEndsWithTheFirstErrorNumber) {
  UIHeadlessScript script;
  script.topLevel = [](UIWindow window, const std::string&) {
    UIChooseMenuItem(window, kCliCmdExit);
    return true;
  };
  UIScopedHeadlessScript scope(script);
  gFirstErrorCode.store(403);
  EXPECT_EQ(CliRun({}, CliOptions{}), 403u);
  EXPECT_EQ(CliExitStatus(403), 147);
  EXPECT_EQ(CliExitStatus(0), 0);
  EXPECT_EQ(CliExitStatus(512), 255);
  EXPECT_EQ(CliExitStatus(105), 105);
  EXPECT_EQ(CliExitStatus(11006), 254);
}

intptr_t gCommand = 0;
intptr_t RecordCommand(UIWindow, uint32_t message, uintptr_t wParam, intptr_t) {
  if (message == kUIMsgCommand) gCommand = static_cast<intptr_t>(wParam & 0xFFFF);
  return 0;
}

TEST_F(CliRunTest, AltQuestionMarkAndAltSlashOpenAboutAndTheWindowPaintsItsName) {
  UIHeadlessScript script;
  script.topLevel = [](UIWindow, const std::string&) { return true; };
  UIScopedHeadlessScript scope(script);
  UIWindowClass windowClass = CliMainWindowClass();
  windowClass.proc = &RecordCommand;
  UIWindow window = UICreateTopLevelWindow(nullptr, windowClass);
  ASSERT_NE(window, nullptr);
  for (char key : {'?', '/'}) {
    gCommand = 0;
    UIPressKey(window, key, true);
    UIMessage message;
    ASSERT_EQ(UIPeekMessage(&message), 1);
    EXPECT_EQ(UITranslateAccelerator(message), 1);
    EXPECT_EQ(gCommand, kCliCmdAbout) << key;
  }
  UIDestroyWindowFromAnyThread(window);

  UIWindow real = UICreateTopLevelWindow(nullptr, CliMainWindowClass());
  ASSERT_NE(real, nullptr);
  MainWndProc(real, kUIMsgPaint, 0, 0);
  EXPECT_EQ(UIGetPaintedText(real), "VORN Quorvex");
  EXPECT_EQ(UIGetWindowCaption(real), "VORN Quorvex");
  // Destroying the window asks the loop to end with the first error number.
  gFirstErrorCode.store(0);
  UIDestroyWindowFromAnyThread(real);
  UIMessage quit;
  ASSERT_EQ(UIPeekMessage(&quit), 1);
  EXPECT_EQ(quit.message, kUIMsgQuit);
  EXPECT_EQ(quit.wParam, 0u);
}

// While the about box is up the window's menu and keys are blocked (File, Exit from the still
// live menu used to leave the program running without a window). A window that goes anyway,
// while a dialog's own wait takes the thread's messages (its quit message among them), still
// ends the program once the dialog is closed.
TEST_F(CliRunTest, TheAboutBoxBlocksTheMenuAndAWindowGoneMeanwhileEndsTheProgram) {
  UIHeadlessScript script;
  UIWindow main = nullptr;
  script.topLevel = [&](UIWindow window, const std::string&) {
    main = window;
    UIChooseMenuItem(window, kCliCmdAbout);
    return true;
  };
  int abouts = 0;
  script.dialog = [&](UIWindow about, UIModule, int32_t) {
    ++abouts;
    EXPECT_EQ(UIChooseMenuItem(main, kCliCmdExit), 0);
    EXPECT_EQ(UIPressKey(main, '?', true), 0);
    UIDestroyWindowFromAnyThread(main);
    UIMessage message;
    while (UIPeekMessage(&message) != 0) UIDispatchMessage(message);
    UIPressEscape(about);
  };
  UIScopedHeadlessScript scope(script);
  EXPECT_EQ(CliRun({}, CliOptions{}), 0u);
  EXPECT_EQ(abouts, 1);
}

// SIGINT or SIGTERM while a dialog is up (the about box; the first of the two error reports of
// Debug, Open a file): the dialog closes at once, the second report never shows (it goes to
// standard error), and the program ends with the first error number.
TEST_F(CliRunTest, AnEndSignalClosesTheDialogUpAndEndsTheProgram) {
  struct Case {
    int32_t command;
    bool failed;
  };
  for (const Case& row : {Case{kCliCmdAbout, false}, Case{kCliCmdOpenFile, true}}) {
    SCOPED_TRACE(row.command);
    gFirstErrorCode.store(0);
    UIHeadlessScript script;
    script.topLevel = [&](UIWindow window, const std::string&) {
      UIChooseMenuItem(window, row.command);
      return true;
    };
    int shown = 0;
    script.dialog = [&](UIWindow dialog, UIModule, int32_t) {
      ++shown;
      CliAskForTheEnd();  // what the signal thread does
      EXPECT_EQ(UIIsDialogEnded(dialog), 1);
      EXPECT_EQ(UIDialogResult(dialog), kUIIdCancel);
    };
    UIScopedHeadlessScript scope(script);
    // The second row's dialog shows although the first row's end closed every dialog: each run
    // starts with dialogs allowed.
    const ErrorNumber result = CliRun({}, CliOptions{});
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(result != 0, row.failed) << result;
  }
}

TEST_F(CliRunTest, FullTableGivesTheDoubleWarning) {
  std::vector<std::string> boxes;
  UIHeadlessScript script;
  script.messageBox = [&](UIWindow, const std::string& text, const std::string&, uint32_t) {
    boxes.push_back(text);
    return int{kUIIdOk};
  };
  UIScopedHeadlessScript scope(script);
  // Jobs that never finish fill the table.
  std::vector<std::unique_ptr<SplitJob>> fakes;
  for (int32_t i = SplitJobTableCount(); i < kSplitJobTableSize; ++i) {
    fakes.push_back(std::make_unique<SplitJob>());
    ASSERT_EQ(SplitJobTableAdd(nullptr, fakes.back().get()), 1);
  }
  MainWndProc(nullptr, kUIMsgCommand, kCliCmdWatchPages, 0);
  for (auto& fake : fakes) SplitJobTableForget(fake.get());
  EXPECT_EQ(boxes, (std::vector<std::string>{kTextTooManyWatchedFolders, kTextTooManyWatched}));
}

TEST_F(CliRunTest, ClosingTheWindowStopsARunningSplitAndWaitsForIt) {
  testsupport::TempDir dir;
  const std::string out = dir.File("out") + "/";
  fs::create_directories(out);
  const std::string input = testsupport::CorpusPath("geotopo-117-pages-outlines.pdf");
  UIHeadlessScript script;
  script.topLevel = [](UIWindow window, const std::string&) {
    UIChooseMenuItem(window, kCliCmdExit);  // taken as soon as the loop runs
    return true;
  };
  // The split is paused while its progress dialog is made, before its worker starts, so it is
  // surely still running when the Exit is taken, however loaded the machine.
  script.modeless = [](UIWindow, UIModule, int32_t templateId) {
    if (templateId == 136 && SplitJobTableCount() > 0) {
      SplitJobTableGet(SplitJobTableCount() - 1)->paused.store(1);
    }
    return true;
  };
  UIScopedHeadlessScript scope(script);
  EXPECT_EQ(CliRun({"-i", input, "-o", out, "-k", "1"}, CliOptions{}), kErrUserCancel);
  EXPECT_EQ(SplitJobTableCount(), 0);
  // Every fragment that exists is whole and under its final name.
  int fragments = 0;
  for (const auto& entry : fs::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.rfind("geotopo-117-pages-outlines_", 0), 0u) << name;
    EXPECT_EQ(entry.path().extension(), ".pdf") << name;
    ++fragments;
  }
  EXPECT_LT(fragments, 117);
}

// The program never ends under a running job thread: not after a signal during a split, not
// after a switch that fails once a watched folder is already running.
TEST_F(CliRunTest, NoJobThreadRunsOnceTheProgramEnds) {
  testsupport::TempDir dir;
  const std::string input = testsupport::CorpusPath("geotopo-117-pages-outlines.pdf");
  for (const char* name : {"out", "in", "busy", "done", "error"}) {
    fs::create_directories(dir.File(name));
  }
  testsupport::WriteFile(dir.File("rects.crd"), "");
  const int32_t threadsBefore = PlatformThreadsRunning();

  {
    SCOPED_TRACE("a signal while a split runs");
    UIHeadlessScript script;
    script.topLevel = [](UIWindow, const std::string&) { return true; };
    script.modeless = [](UIWindow, UIModule, int32_t templateId) {
      if (templateId == 136 && SplitJobTableCount() > 0) {
        // The signal's request reaches the main thread while the split is held at its start.
        SplitJobTableGet(SplitJobTableCount() - 1)->paused.store(1);
        CliAskForTheEnd();  // what the signal thread does
      }
      return true;
    };
    UIScopedHeadlessScript scope(script);
    EXPECT_EQ(CliRun({"-i", input, "-o", dir.File("out") + "/", "-k", "1"}, CliOptions{}),
              kErrUserCancel);
    UIAllowModalRuns();
    EXPECT_EQ(SplitJobAllCount(), 0);
    EXPECT_EQ(PlatformThreadsRunning(), threadsBefore);
  }
  {
    SCOPED_TRACE("a bad switch after a watched folder started");
    gFirstErrorCode.store(0);
    const std::string log = dir.File("quiet.log");
    EXPECT_EQ(CliRun({"-h", log, "-wc", dir.File("rects.crd"), dir.File("in"), dir.File("out"),
                      dir.File("busy"), dir.File("done"), dir.File("error"), "-q"},
                     CliOptions{}),
              kErrBadCommandLine);
    EXPECT_EQ(SplitJobAllCount(), 0);
    EXPECT_EQ(PlatformThreadsRunning(), threadsBefore);
  }
}

// A quick job can end before the loop runs: before the loop's thread has taken any message (in
// quiet mode before it even has a queue), or with its wake-up taken by another loop of that
// thread (a dialog's own wait). Whatever the order, the loop must then end without sleeping:
// the wait put in place of the loop's counts every wait that nothing would have ended.
namespace quick_end {

enum class WakeUp { kLeft, kTakenByAnotherLoop };
WakeUp gWakeUp = WakeUp::kLeft;
std::atomic<int> gSleeps{0};

int WaitWithoutSleeping(uint32_t) {
  if (UIWaitMessage(0) != 0) return 1;
  ++gSleeps;  // the loop's own wait would have slept its whole time here
  return 0;
}

// In place of the page range's start: a job that has ended, its wake-up posted, before the
// start returns.
ErrorNumber EndsAtOnce(const char*, uint32_t, const char*, int32_t, int32_t, UIModule, UIWindow,
                       uint32_t) {
  SplitJob* job = SplitJobCreate();
  if (job == nullptr) return kErrNoMem;
  std::thread([job] { SplitJobMarkFinished(job); }).join();
  if (gWakeUp == WakeUp::kTakenByAnotherLoop) {
    UIMessage message;
    while (UIPeekMessage(&message) != 0) UIDispatchMessage(message);
  }
  return 0;
}

}  // namespace quick_end

TEST_F(CliRunTest, AJobThatEndsBeforeTheLoopRunsEndsTheProgramWithoutWaiting) {
  testsupport::TempDir dir;
  CliStartTable starts = CliEngineStarts();
  starts.extractPageRange = &quick_end::EndsAtOnce;
  const CliStartTable before = CliSetStarts(starts);
  const CliLoopWait wait = CliSetLoopWait(&quick_end::WaitWithoutSleeping);
  for (const auto wakeUp : {quick_end::WakeUp::kLeft, quick_end::WakeUp::kTakenByAnotherLoop}) {
    SCOPED_TRACE(static_cast<int>(wakeUp));
    quick_end::gWakeUp = wakeUp;
    quick_end::gSleeps = 0;
    ErrorNumber result = 1;
    // A thread of its own, which has no message queue yet, as the program's quiet run has none.
    std::thread run([&] {
      result = CliRun({"-h", dir.File("quiet.log"), "-r", "1-2", "-i", dir.File("in.pdf"), "-o",
                       dir.File("out.pdf")},
                      CliOptions{});
    });
    run.join();
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(quick_end::gSleeps.load(), 0);
    EXPECT_EQ(SplitJobAllCount(), 0);
  }
  CliSetLoopWait(wait);
  CliSetStarts(before);
}

}  // namespace cli_run_test
