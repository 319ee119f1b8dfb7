/*
 * Drives SplitJobRunWorker end to end through SplitJobLaunch, using a test worker whose loop and
 * mode come from globals so that each test can supply its own per-fragment loop. The fixture pins
 * the platform clock to kWhen so status-log lines can be matched exactly, captures the status log,
 * and restores the clock and loop in TearDown. The tests cover the dialog's life, failures before
 * the loop, how results are chosen and reported, silent mode, starts that wait or do not, the
 * page-range mode that ends the program, pause and stop, and a stop set before the source is
 * opened.
 */
#include "engine/worker/job_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>

#include "pdflib/docstruct/page_tree.h"
#include "platform/sys/clock.h"
#include "tests/engine/worker/worker_fixture.h"
#include "tests/support/wait_until.h"

namespace job_worker_test {

using workertest::kInstance;

// The loop and mode of the test worker; set before a job is launched, read by its thread.
std::function<ErrorNumber(DobDoc, SplitJob*)> gLoopBody;
// TestWorker reads this on the job's thread, so a test must set it before Launch.
SplitWorkerMode gMode;

// Gives mode.loop a plain function that forwards to gLoopBody, which lets each test use a
// capturing lambda as the loop.
ErrorNumber TestLoop(DobDoc source, SplitJob* job) { return gLoopBody(source, job); }
// Thread entry for the job: turns the void* back into the job and runs it under gMode.
uint32_t TestWorker(void* job) { return SplitJobRunWorker(static_cast<SplitJob*>(job), gMode); }

// Fields not set here stay value-initialised, so startLineFirst and endsProgram are off unless a
// test turns them on.
SplitWorkerMode Mode(const char* action) {
  SplitWorkerMode mode{};
  mode.action = action;
  mode.loop = TestLoop;
  mode.honourShareSource = true;
  mode.showClosing = true;
  mode.keepResult = true;
  return mode;
}

// "M/D/YYYY hh:mm:ss.000" of the test clock's time, as the status-log lines give it.
std::string DateText(time_t when) {
  // Uses the local time with a month counted from 1 and the year plus 1900. For example, 09:05:00
  // on the 4th of March 2024 becomes "3/4/2024 09:05:00.000". The fixed clock gives whole seconds,
  // so the milliseconds are written as .000.
  struct tm local {};
  localtime_r(&when, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%d/%d/%d %02d:%02d:%02d.000", local.tm_mon + 1,
                local.tm_mday, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

class JobWorkerTest : public workertest::WorkerTest {
 protected:
  void SetUp() override {
    WorkerTest::SetUp();
    log_ = std::make_unique<StatusLogCapture>();
    gMode = Mode(kSplitActionSinglePages);
    gLoopBody = [](DobDoc, SplitJob*) { return ErrorNumber{0}; };
    // Every status-log timestamp becomes kWhen, so the expected lines can be built with DateText.
    PlatformSetClock([] { return kWhen; });
  }
  void TearDown() override {
    WorkerTest::TearDown();
    // An empty function restores the real clock.
    PlatformSetClock({});
    gLoopBody = nullptr;
  }

  // mayWait defaults to 1, which lets a start that is configured to wait do so.
  ErrorNumber Launch(SplitJob* job, UIWindow parent = nullptr, int mayWait = 1) {
    return SplitJobLaunch(job, &kInstance, parent, TestWorker, mayWait);
  }

  static constexpr time_t kWhen = 1709622489;  // early March 2024
  const std::string source_ = testsupport::CorpusPath("outlines-4-pages.pdf");
  std::unique_ptr<StatusLogCapture> log_;  // made once TMPDIR exists
};

// Inside the loop, the source is open with its 4 pages, the status reads "Opening source file",
// the source item holds the path and the page item is blank. After the run, the last recorded text
// is "Closing source file", the result is 0, job->dialog is cleared, and the log has exactly one
// start line and one done line.
TEST_F(JobWorkerTest, RunsTheLoopOnTheOpenSourceWithProgressThenEnds) {
  std::atomic<int32_t> pagesSeen{-1};
  std::string statusInLoop, sourceInLoop, pageItemInLoop;
  gLoopBody = [&](DobDoc source, SplitJob* job) {
    int32_t count = -1;
    DSGetPageCount(source, &count);
    pagesSeen = count;
    UIWindow dialog = job->dialog.load();
    // These are read on the worker thread while the loop runs, before the worker writes its
    // closing texts.
    statusInLoop = UIItemText(dialog, kJobItemStatus);
    sourceInLoop = UIItemText(dialog, kJobItemSource);
    pageItemInLoop = UIItemText(dialog, kJobItemPageProgress);
    return ErrorNumber{0};
  };
  SplitJob* job = NewJob(source_);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(Launch(job), 0u);
  ASSERT_EQ(dialogs_.size(), 1u);
  UIWindow dialog = dialogs_[0];
  EXPECT_EQ(UIGetWindowUserData(dialog), reinterpret_cast<intptr_t>(job));
  EXPECT_EQ(UIGetWindowCaption(dialog), "Manual Split");
  EXPECT_EQ(job->statusItem, kJobItemStatus);
  EXPECT_EQ(job->detailItem, kJobItemDetail);
  EXPECT_EQ(job->pageItem, kJobItemPageProgress);

  ASSERT_TRUE(WaitFinished(job));
  EXPECT_EQ(pagesSeen.load(), 4);
  EXPECT_EQ(statusInLoop, "Opening source file");
  EXPECT_EQ(sourceInLoop, source_);
  EXPECT_EQ(pageItemInLoop, " ");
  EXPECT_EQ(recorder_->Texts().back(), "Closing source file");
  EXPECT_EQ(job->resultCode.load(), 0u);
  EXPECT_EQ(job->dialog.load(), nullptr);
  EXPECT_FALSE(IsWindow(dialog));  // destroyed on this thread once the worker's message came
  EXPECT_EQ(log_->Content(), "start splitting into pages:  " + DateText(kWhen) + "\r\n" +
                                "done splitting into pages:  " + DateText(kWhen) + "\r\n");
}

// With the real clock the milliseconds are not fixed at .000, so the pattern accepts any three
// digits and any date and time of the right shape.
TEST_F(JobWorkerTest, StatusLinesCarryMillisecondsOfTheRealClock) {
  PlatformSetClock({});
  SplitJob* job = NewJob(source_);
  ASSERT_NE(job, nullptr);
  gMode = Mode(kSplitActionControlFile);
  Launch(job);
  ASSERT_TRUE(WaitFinished(job));
  const std::string content = log_->Content();
  const std::string pattern =
      "start splitting with control file:  [0-9]{1,2}/[0-9]{1,2}/[0-9]{4} "
      "[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}\r\n"
      "done splitting with control file:  [0-9]{1,2}/[0-9]{1,2}/[0-9]{4} "
      "[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}\r\n";
  EXPECT_TRUE(std::regex_match(content, std::regex(pattern))) << content;
}

// A missing source fails before any start line is logged. A file that is not a PDF gets a start
// line and then fails. In both cases the loop never runs, the result is non-zero, a dialog is made
// and destroyed, the done line is logged, and "Closing source file" never appears.
TEST_F(JobWorkerTest, FailuresBeforeTheLoopBecomeTheResultAndTheJobStillEnds) {
  struct Case {
    const char* name;
    std::string input;
    bool startLine;
  };
  testsupport::WriteFile(temp_.File("junk.pdf"), "this is no PDF at all\n");
  const Case cases[] = {
      {"missing source", temp_.File("missing.pdf"), false},
      {"no PDF", temp_.File("junk.pdf"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool loopRan = false;
    gLoopBody = [&](DobDoc, SplitJob*) {
      loopRan = true;
      return ErrorNumber{0};
    };
    const size_t dialogsBefore = dialogs_.size();
    const std::string logBefore = log_->Content();
    SplitJob* job = NewJob(c.input);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(Launch(job), 0u);
    ASSERT_TRUE(WaitFinished(job));
    EXPECT_FALSE(loopRan);
    EXPECT_NE(job->resultCode.load(), 0u);
    ASSERT_EQ(dialogs_.size(), dialogsBefore + 1);
    EXPECT_FALSE(IsWindow(dialogs_.back()));
    // Only the log text this case added is checked, because the log is shared across both cases.
    const std::string added = log_->Content().substr(logBefore.size());
    EXPECT_EQ(added.find("start splitting into pages") != std::string::npos, c.startLine)
        << added;
    EXPECT_NE(added.find("done splitting into pages"), std::string::npos) << added;
    EXPECT_EQ(recorder_->Texts().back(), "Opening source file");  // no "Closing source file"
  }
}

// The loop's error code becomes the job's result.
TEST_F(JobWorkerTest, TheLastFailureOfTheRunIsTheResult) {
  gLoopBody = [](DobDoc, SplitJob*) { return ErrorNumber{kErrUnsuccessful}; };
  SplitJob* job = NewJob(source_);
  ASSERT_NE(job, nullptr);
  Launch(job);
  ASSERT_TRUE(WaitFinished(job));
  EXPECT_EQ(job->resultCode.load(), kErrUnsuccessful);
}

// A number that reached the worker without a report (a warning ended the loop) is reported
// before the done line, once; one the loop reported is not reported again.
TEST_F(JobWorkerTest, AnUnreportedResultIsReportedBeforeTheDoneLine) {
  // In the first case the loop returns kErrBadResources without reporting it, so the worker
  // reports it. In the second, ReportError has already logged kErrMalformedObject, so it is not
  // logged again. Either way, the report appears once and before the done line.
  SilentModeScope silent(1);
  const struct {
    bool reportedByLoop;
    ErrorNumber result;
  } cases[] = {{false, kErrBadResources}, {true, kErrMalformedObject}};
  for (const auto& c : cases) {
    // Reset for each case, so GetFirstErrorCode shows this case's result rather than the earlier
    // one.
    gFirstErrorCode.store(0);
    gLoopBody = [&c](DobDoc, SplitJob*) {
      if (c.reportedByLoop) ReportError(c.result, __LINE__, __FILE__);
      return c.result;
    };
    const size_t before = log_->Content().size();
    SplitJob* job = NewJob(source_);
    ASSERT_NE(job, nullptr);
    Launch(job);
    ASSERT_TRUE(WaitFinished(job));
    EXPECT_EQ(job->resultCode.load(), c.result);
    const std::string added = log_->Content().substr(before);
    const std::string report = "(" + std::to_string(c.result) + ")  from source code";
    const size_t at = added.find(report);
    ASSERT_NE(at, std::string::npos) << added;
    EXPECT_EQ(added.rfind(report), at) << added;  // once
    EXPECT_LT(at, added.find("done splitting into pages")) << added;
    EXPECT_EQ(GetFirstErrorCode(), c.result);
  }
}

// In silent mode no dialog is made and the loop sees a null job->dialog, yet the result and the
// done line come out as usual.
TEST_F(JobWorkerTest, InSilentModeNoDialogIsMadeAndTheJobEndsAlike) {
  SilentModeScope silent(1);
  bool sawDialog = true;
  gLoopBody = [&](DobDoc, SplitJob* job) {
    sawDialog = job->dialog.load() != nullptr;
    return ErrorNumber{0};
  };
  SplitJob* job = NewJob(source_);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(Launch(job), 0u);
  EXPECT_TRUE(dialogs_.empty());
  ASSERT_TRUE(WaitFinished(job));
  EXPECT_FALSE(sawDialog);
  EXPECT_EQ(job->resultCode.load(), 0u);
  EXPECT_NE(log_->Content().find("done splitting into pages"), std::string::npos);
}

// The fixture records the dialog it was asked for but refuses it, so job->dialog stays null and
// the job still runs to its end.
TEST_F(JobWorkerTest, ADialogTheBackEndRefusesLeavesTheJobWithoutOne) {
  acceptDialogs_ = false;
  SplitJob* job = NewJob(source_);
  ASSERT_NE(job, nullptr);
  Launch(job);
  EXPECT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(job->dialog.load(), nullptr);
  ASSERT_TRUE(WaitFinished(job));
}

// The loop is held until release, so each Launch returns while the job is still running. Launch
// returns 0 both when starts may wait but this one may not, and when starts may not wait at all,
// even though the run ends with kErrUnsuccessful.
TEST_F(JobWorkerTest, AStartThatDoesNotWaitReturnsZeroWhateverTheRunGives) {
  std::atomic<bool> release{false};
  gLoopBody = [&](DobDoc, SplitJob*) {
    EXPECT_TRUE(testsupport::WaitUntil([&] { return release.load(); })) << "never released";
    return ErrorNumber{kErrUnsuccessful};
  };
  SplitJobSetStartsWait(1);  // only a start that may wait does
  SplitJob* job = NewJob(source_);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(Launch(job, nullptr, 0), 0u);
  release = true;
  ASSERT_TRUE(WaitFinished(job));
  EXPECT_EQ(job->resultCode.load(), kErrUnsuccessful);

  SplitJobSetStartsWait(0);
  job = NewJob(source_);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(Launch(job, nullptr, 1), 0u);
  ASSERT_TRUE(WaitFinished(job));
  EXPECT_EQ(job->resultCode.load(), kErrUnsuccessful);
}

// When waiting is allowed at both levels, Launch returns the run's result, kErrUnsuccessful, and
// by then the job is finished and has no dialog.
TEST_F(JobWorkerTest, AStartThatWaitsReturnsTheResultWithOrWithoutADialog) {
  // The run ends only once the starting thread is asleep, waiting: a start that returned
  // instead would find the job still running.
  const pid_t starter = testsupport::CurrentTid();
  gLoopBody = [starter](DobDoc, SplitJob*) {
    EXPECT_TRUE(testsupport::WaitUntil([starter] { return testsupport::ThreadIsAsleep(starter); }))
        << "the start never waited";
    return ErrorNumber{kErrUnsuccessful};
  };
  SplitJobSetStartsWait(1);
  // The silent pass runs first and makes no dialog, so only the second pass adds one to dialogs_.
  for (int silent = 1; silent >= 0; --silent) {
    SCOPED_TRACE(silent ? "silent" : "with a dialog");
    SilentModeScope mode(silent);
    SplitJob* job = NewJob(source_);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(Launch(job), kErrUnsuccessful);
    EXPECT_EQ(job->finished.load(), 1);
    EXPECT_EQ(job->dialog.load(), nullptr);
  }
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_FALSE(IsWindow(dialogs_[0]));
}

// In page-range mode with keepResult off, the missing source still leaves a result of 0.
// endsProgram sets gAppIsReadyToDie, and the parent is closed by this thread rather than by the
// worker.
TEST_F(JobWorkerTest, PageRangeKeepsNoResultEndsTheProgramAndAsksItsThreadToCloseTheParent) {
  gMode = Mode(kSplitActionPageRange);
  gMode.keepResult = false;
  gMode.startLineFirst = true;
  gMode.endsProgram = true;
  UIDialogTemplate parentTemplate;
  parentTemplate.id = 1;
  // A bare dialog window owned by this thread, which stands as the job's parent.
  UIWindow parent = UICreateDialogWindow(nullptr, parentTemplate, nullptr, nullptr);

  SplitJob* job = NewJob(temp_.File("missing.pdf"));
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(Launch(job, parent), 0u);
  EXPECT_EQ(job->parentWindow, parent);
  ASSERT_TRUE(WaitFinished(job));
  EXPECT_EQ(job->resultCode.load(), 0u);
  EXPECT_EQ(gAppIsReadyToDie.load(), 1);
  // The worker could not destroy the parent itself: its owner does, on its next message pass.
  Pump([&] { return !IsWindow(parent); });
  EXPECT_FALSE(IsWindow(parent));
  // The start line comes before the source is opened (its failure is reported in between).
  const std::string content = log_->Content();
  const std::string start = "start extracting page range:  " + DateText(kWhen) + "\r\n";
  const std::string done = "done extracting page range:  " + DateText(kWhen) + "\r\n";
  // rfind with a start position of 0 finds start only at offset 0, so this checks that the log
  // begins with the start line.
  EXPECT_EQ(content.rfind(start, 0), 0u) << content;
  ASSERT_GE(content.size(), done.size());
  // Checks that the log ends with the done line, after the failure report that comes in between.
  EXPECT_EQ(content.substr(content.size() - done.size()), done) << content;
}

// The loop counts one fragment for each check that returns 0. The test pauses the job, checks that
// the count stays still across a whole pause sleep, resumes and sees the count grow, then pauses
// again and stops. The stop must end the run with no more than one extra "Paused" and a result of
// 0.
TEST_F(JobWorkerTest, PauseStopsBetweenFragmentsAndAStopWhilePausedEndsWithinASecond) {
  std::atomic<int32_t> fragments{0};
  gLoopBody = [&](DobDoc, SplitJob* job) {
    while (SplitJobCheckPauseStop(job) == 0) {
      fragments.fetch_add(1);
      std::this_thread::yield();
    }
    return ErrorNumber{0};
  };
  SplitJob* job = NewJob(source_);
  ASSERT_NE(job, nullptr);
  Launch(job);
  ASSERT_EQ(dialogs_.size(), 1u);
  UIWindow dialog = dialogs_[0];
  ASSERT_TRUE(Pump([&] { return fragments.load() > 2; }));

  UIPressButton(dialog, kJobItemPause);
  EXPECT_EQ(job->paused.load(), 1);
  EXPECT_EQ(UIItemText(dialog, kJobItemPause), "Resume");
  ASSERT_TRUE(Pump([&] { return UIItemText(dialog, kJobItemStatus) == "Paused"; }));
  // Taken once "Paused" has shown, which is when the loop is held inside the check.
  const int32_t whilePaused = fragments.load();
  // A second "Paused" comes after a whole pause sleep: the loop stayed held through it.
  ASSERT_TRUE(Pump([&] { return recorder_->Count("Paused") >= 2; }));
  EXPECT_EQ(fragments.load(), whilePaused);

  UIPressButton(dialog, kJobItemPause);  // resume
  EXPECT_EQ(job->paused.load(), 0);
  EXPECT_EQ(UIItemText(dialog, kJobItemPause), "Pause");
  ASSERT_TRUE(Pump([&] { return fragments.load() > whilePaused; }));

  // Counts the "Paused" texts so far, so the second pause can be detected by a new one appearing.
  const int32_t beforeSecondPause = recorder_->Count("Paused");
  UIPressButton(dialog, kJobItemPause);
  ASSERT_TRUE(Pump([&] { return recorder_->Count("Paused") > beforeSecondPause; }));
  // The bound for the stop: at most the pause sleep already under way may add one more "Paused".
  const int32_t pausesAtStop = recorder_->Count("Paused");
  UIPressButton(dialog, kJobItemStop);
  EXPECT_EQ(job->cancel.load(), 1);
  ASSERT_TRUE(WaitFinished(job));
  // The stop ends the pause at the loop's next look: at most the pause sleep under way when it
  // came, no new "Paused" after that.
  EXPECT_LE(recorder_->Count("Paused"), pausesAtStop + 1);
  EXPECT_EQ(job->resultCode.load(), 0u);  // a stop is no failure
  EXPECT_FALSE(IsWindow(dialog));
}

// A cancel set before Launch is cleared by the time the loop runs, so the loop sees 0.
TEST_F(JobWorkerTest, AStopBeforeTheDocumentIsOpenedIsForgotten) {
  int32_t cancelInLoop = -1;
  gLoopBody = [&](DobDoc, SplitJob* job) {
    cancelInLoop = job->cancel.load();
    return ErrorNumber{0};
  };
  SplitJob* job = NewJob(source_);
  ASSERT_NE(job, nullptr);
  job->cancel.store(1);
  Launch(job);
  ASSERT_TRUE(WaitFinished(job));
  EXPECT_EQ(cancelInLoop, 0);
}

}  // namespace job_worker_test
