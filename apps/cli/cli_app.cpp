#include "apps/cli/cli_app.h"

#include "apps/cli/cli_engine_calls.h"

#include <cstdio>
#include <mutex>
#include <optional>
#include <string>

#include "apps/cli/cli_switches.h"
#include "apps/cli/cli_window.h"
#include "apps/common/end_line.h"
#include "apps/common/end_signals.h"
#include "apps/common/job_ending.h"
#include "engine/job/split_job_table.h"
#include "engine/version/module_version.h"
#include "engine/watch/watched_folder.h"
#include "engine/worker/job_progress.h"
#include "pdflib/errors/error_dialog.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/memory/mm.h"
#include "pdflib/util/trace_log.h"
#include "platform/sys/clock.h"
#include "platform/sys/thread.h"
#include "platform/ui/ui_modal.h"
#include "platform/ui/ui_queue.h"
#include "platform/ui/ui_toplevel.h"

namespace {

constexpr uint32_t kLoopWaitMs = 10000;
constexpr uint32_t kSweepEveryMs = 2000;
constexpr uint32_t kEndingWaitMs = 100;
// While stopping, the Stop is given again this often: a split forgets one that comes before its
// document is open, and a fast split must not write every page in the meantime.
constexpr uint32_t kStoppingWaitMs = 2;

const char kModuleTag = 0;

enum class Ending { kBatchDone, kReadyToDie, kClosed };

std::atomic<CliLoopWait> gLoopWait{&UIWaitMessage};

std::atomic<uint32_t> gMainThread{0};
// A signal asked for the end. Kept apart from the message that wakes the loop: a dialog's own
// loop takes the thread's messages while it runs.
std::atomic<bool> gEndAsked{false};
// A second signal asked for a second Stop of the jobs.
std::atomic<bool> gStopAgainAsked{false};
// The input of the run, for the last line of an end at once.
std::mutex gRunInputLock;
std::string gRunInput;

// The window's handle is forgotten once the window is gone (File, Exit destroys it inside its
// own procedure), so a later window that happens to get the same address is never touched.
void ForgetIfGone(UIWindow* window) {
  if (*window != nullptr && UIGetWindowClassName(*window).empty()) *window = nullptr;
}

void DestroyMainWindow(UIWindow* window) {
  ForgetIfGone(window);
  if (*window != nullptr) UIDestroyWindowFromAnyThread(*window);
  *window = nullptr;
}

// Serves the thread's messages until the loop's end; returns why it ended.
Ending RunLoop(UIWindow* window) {
  uint32_t nextSweep = PlatformTickCount();
  bool sweepNow = true;
  bool readyToDie = false;
  const bool hadWindow = *window != nullptr;
  for (;;) {
    if (gEndAsked.load()) {
      DestroyMainWindow(window);
      return Ending::kClosed;
    }
    UIMessage message;
    if (UIPeekMessage(&message) != 0) {
      if (message.message == kUIMsgQuit) return readyToDie ? Ending::kReadyToDie : Ending::kClosed;
      if (message.window == nullptr) {
        if (message.message == kSplitJobFinishedMessage) sweepNow = true;
      } else if (UITranslateAccelerator(message) == 0) {
        UIDispatchMessage(message);
      }
      ForgetIfGone(window);
    } else if (SplitJobTableHasFinished() != 0) {
      // A job ended whose message never reached this loop: it ended before the loop ran, or
      // another loop of this thread (a dialog's own) took the message.
      sweepNow = true;
    } else if (!sweepNow && (gAppIsReadyToDie.load() == 0 || readyToDie) &&
               static_cast<int32_t>(PlatformTickCount() - nextSweep) < 0) {
      // Nothing is left to do now. A job marks itself finished before it posts its message, so
      // one that ends from here on wakes this wait.
      gLoopWait.load()(kLoopWaitMs);
    }
    if (gAppIsReadyToDie.load() != 0) {
      LogText("gAppIsReadyToDie is true.\r\n");
      ForgetIfGone(window);
      if (*window == nullptr && !readyToDie) return Ending::kReadyToDie;
      if (!readyToDie) DestroyMainWindow(window);
      readyToDie = true;
    }
    // However the window went (File, Exit inside a dialog's own loop, whose quit message that
    // loop took), the program ends with it.
    ForgetIfGone(window);
    if (hadWindow && *window == nullptr && !readyToDie) return Ending::kClosed;
    const uint32_t now = PlatformTickCount();
    // Wrap-safe: the sweep is due once now has reached nextSweep.
    if (sweepNow || static_cast<int32_t>(now - nextSweep) >= 0) {
      sweepNow = false;
      SplitJobTableReap();
      nextSweep = now + kSweepEveryMs;
      if (SplitJobGetBatchMode() != 0 && SplitJobAllCount() <= 0) {
        DestroyMainWindow(window);
        return Ending::kBatchDone;
      }
    }
  }
}

// Every job still running is asked to end the way the program's ending asks.
void AskJobsToEnd(Ending ending) {
  if (ending != Ending::kReadyToDie) {
    StopRunningJobs();
    return;
  }
  for (int32_t i = 0; i < SplitJobAllCount(); ++i) {
    SplitJob* job = SplitJobAllGet(i);
    if (job == nullptr || job->finished.load(std::memory_order_acquire) != 0) continue;
    // A watched folder files its input in hand and ends; splits finish.
    if (job->kind == JobKindWatch) job->windDown.store(1);
  }
}

// Jobs are never cut off: after the loop every job ends its own way and is waited for, those a
// full table left out too; the sweep that frees a job waits for its thread, so no job's thread
// runs on once this returns. A signal while they end stops them all.
void EndJobs(Ending ending) {
  SplitJobTableReap();
  AskJobsToEnd(ending);
  while (SplitJobAllCount() > 0) {
    if (ending == Ending::kClosed) {
      // A split forgets a Stop that comes before its document is open: stop it again.
      for (int32_t i = 0; i < SplitJobAllCount(); ++i) SplitJobStopIfRunning(SplitJobAllGet(i));
    }
    UIMessage message;
    while (UIPeekMessage(&message) != 0) {
      if (message.window != nullptr) UIDispatchMessage(message);
    }
    if (gEndAsked.load() && ending != Ending::kClosed) {
      ending = Ending::kClosed;
      AskJobsToEnd(ending);
    }
    if (gStopAgainAsked.exchange(false)) StopRunningJobsAgain();
    UIWaitMessage(ending == Ending::kClosed ? kStoppingWaitMs : kEndingWaitMs);
    SplitJobTableReap();
  }
  // What is left (the quit message of a destroyed window) belongs to no one any more.
  UIMessage message;
  while (UIPeekMessage(&message) != 0) {
  }
}

}  // namespace

// Every dialog, box and chooser ends at once (so that none keeps the loop from hearing it, and
// none opens any more), then the loop ends as a closed window ends it.
void CliAskForTheEnd() {
  gEndAsked.store(true);
  // A pipe waited for on any thread (the main thread's -wc coordinate file included) is given up.
  PFStopAllWaits(true);
  UIEndModalRuns();
  UIPostThreadMessage(gMainThread.load(), kCliEndMessage, 0, 0);
}

// The jobs' first Stop comes from the loop's end (CliAskForTheEnd); this one follows it there.
void CliAskToStopAgain() {
  gStopAgainAsked.store(true);
  UIPostThreadMessage(gMainThread.load(), kCliEndMessage, 0, 0);
}

int CliEndAtOnceStatus() {
  std::string input;
  {
    const std::lock_guard<std::mutex> lock(gRunInputLock);
    input = gRunInput;
  }
  return EndAtOnceStatus("quorvexcl", input);
}

CliLoopWait CliSetLoopWait(CliLoopWait wait) { return gLoopWait.exchange(wait); }

UIModule CliModule() { return &kModuleTag; }

void CliRegisterTemplates() {
  const UIModule module = CliModule();
  UIRegisterDialogTemplate(module, WatchedFolderSetUpTemplate());
  UIRegisterDialogTemplate(module, JobProgressDialogTemplate());
  UIRegisterDialogTemplate(module,
                           GetErrorReportDialogTemplate(ErrorReportDialogStyle::kCommandLineApp));
  UIRegisterDialogTemplate(module, WatchedFolderDialogTemplate());
  UIRegisterDialogTemplate(module, DebugPageNumberDialogTemplate());
  UIRegisterDialogTemplate(module, BookmarkLevelDialogTemplate());
}

int CliExitStatus(ErrorNumber number) { return ExitStatusOf(number); }

std::string CliLastLine(ErrorNumber number, const std::string& input) {
  return ProgramLastLine("quorvexcl", number, input);
}

ErrorNumber CliRun(const std::vector<std::string>& tokens, const CliOptions& options,
                   std::string* inputOut) {
  gMainThread.store(PlatformThreadCurrentId());
  // A run starts with nothing asked of it, and with dialogs allowed again: an earlier run of
  // this process that was asked to end closed them all and kept new ones from opening.
  gEndAsked.store(false);
  gStopAgainAsked.store(false);
  PFStopAllWaits(false);
  UIAllowModalRuns();
  // Made after the reset above, so that a signal already pending is taken as one that comes
  // now; it ends (its thread joined) when this returns, before anything it calls into goes.
  std::optional<EndSignalWatch> endSignals;
  if (options.handleSignals) {
    // The third signal ends the program at once; what it leaves is said first.
    endSignals.emplace(CliAskForTheEnd, CliAskToStopAgain, CliEndAtOnceStatus);
  }
  MMLeakInit();
  ModuleVersionSetFromBuild();
  WatchedFolderLoadSettings();
  CliRegisterTemplates();
  SetReportsToStandardError(1);

  ErrorNumber result = 0;
  if (tokens.size() > static_cast<size_t>(kCliMaxTokens)) {
    ReportErrorDetailedAnsi(kErrTooManyTokens, nullptr, SRC_LINE_FILE,
                            "Too many tokens on command line", "", nullptr, nullptr, nullptr,
                            nullptr);
    result = kErrTooManyTokens;
  }
  std::vector<const char*> list;
  for (const auto& token : tokens) list.push_back(token.c_str());
  list.push_back("");
  const int count = static_cast<int>(tokens.size());

  if (result == 0) {
    for (int i = 0; i < count; ++i) {
      if (CliIsQuietToken(list[i])) gSilentMode.store(1);
    }
    SetResourceModule(CliModule());
    UIWindow window = nullptr;
    if (gSilentMode.load() == 0) window = UICreateTopLevelWindow(CliModule(), CliMainWindowClass());
    if (window != nullptr) UIPostMessage(window, kUIMsgPaint, 0, 0);
    if (count == 0 && window == nullptr) {
      // Nobody could ever use a window that is not there.
      ReportErrorDetailedAnsi(kErrBadCommandLine, nullptr, SRC_LINE_FILE,
                              "no action switches were given", "", nullptr, nullptr, nullptr,
                              nullptr);
      result = kErrBadCommandLine;
    } else {
      SplitJobSetWakeThread(PlatformThreadCurrentId());
      std::string input;
      result = ParseCommandLineSwitches(list.data(), count, CliModule(), window, &input);
      {
        const std::lock_guard<std::mutex> lock(gRunInputLock);
        gRunInput = input;
      }
      if (inputOut != nullptr) *inputOut = input;
      if (result == 0) {
        SplitJobTableReap();
        const Ending ending = RunLoop(&window);
        EndJobs(ending);
        result = GetFirstErrorCode();
      } else {
        DestroyMainWindow(&window);
        // A watched folder started by an earlier switch is stopped and waited for, so that the
        // program never ends under a running thread.
        EndJobs(Ending::kClosed);
      }
      SplitJobSetWakeThread(0);
    }
  }
  WatchedFolderSaveSettings();
  CloseStatusLog();
  return result;
}
