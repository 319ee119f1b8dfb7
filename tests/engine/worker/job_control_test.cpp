/*
 * Checks the controls a split worker calls between fragments: the pause/stop check, the memory
 * flush with its page threshold, and the page and file counters. Each test runs against a headless
 * progress dialog that SetUp creates and links to a fresh SplitJob in both directions, through the
 * window's user data and the job's dialog field. That link is what lets the functions under test
 * write status and counts into dialog items, which the tests then read back.
 */
#include "engine/worker/job_control.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "engine/worker/job_progress.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/memory/mm.h"
#include "platform/ui/ui_headless.h"
#include "tests/pdflib/docstruct/doc_fixture.h"
#include "tests/support/wait_until.h"

namespace job_control_test {

// Only its address is used, as the module under which the progress template is registered and the
// dialog is created.
const char kModule = 'c';

class JobControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The template has to be registered before UICreateDialogParam can build a dialog from it.
    UIRegisterDialogTemplate(&kModule, JobProgressDialogTemplate());
    dialog_ = UICreateDialogParam(&kModule, kJobProgressTemplate, nullptr, JobProgressDialogProc,
                                  0);
    ASSERT_NE(dialog_, nullptr);
    // Links the dialog and the job as a start function would. The user data lets the dialog
    // procedure reach the job, and job->dialog lets the control functions reach the dialog.
    UISetWindowUserData(dialog_, reinterpret_cast<intptr_t>(job_.get()));
    job_->dialog.store(dialog_);
    // Without these item numbers, SplitJobCountPages would have no page-progress item to blank.
    job_->pageItem = kJobItemPageProgress;
    job_->detailItem = kJobItemDetail;
  }
  void TearDown() override {
    // The dialog is destroyed before its template is unregistered, which reverses the order used
    // in SetUp.
    UIDestroyWindowFromAnyThread(dialog_);
    UIUnregisterDialogTemplate(&kModule, kJobProgressTemplate);
  }
  std::string Status() const { return UIItemText(dialog_, kJobItemStatus); }

  // Keeps the headless script in force for the test's lifetime; its callback answers true for any
  // window, module and number.
  UIScopedHeadlessScript script_{{{}, {}, {}, [](UIWindow, UIModule, int32_t) { return true; }}};
  // A freshly made job has cancel and paused at 0, so the first check in a test returns 0.
  std::unique_ptr<SplitJob> job_ = std::make_unique<SplitJob>();
  UIWindow dialog_ = nullptr;
};

TEST_F(JobControlTest, ARunningJobGoesOnAndAStoppedOneEndsWithoutWaiting) {
  EXPECT_EQ(SplitJobCheckPauseStop(job_.get()), 0);
  job_->cancel.store(1);
  EXPECT_EQ(SplitJobCheckPauseStop(job_.get()), 1);
  job_->paused.store(1);  // a stop while paused is no pause
  EXPECT_EQ(SplitJobCheckPauseStop(job_.get()), 1);
  // Every pause sleep comes after "Paused" is shown: none was taken.
  EXPECT_EQ(Status(), "");
}

// The user acts once "Paused" shows, as a person would; the check returns only after that.
TEST_F(JobControlTest, APausedJobWaitsShowingPausedUntilResumedOrStopped) {
  // Runs once with a resume and once with a stop. The flags and status are reset at the start of
  // each pass because the previous pass left cancel at 1 or paused at 0.
  for (bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "resumed");
    job_->cancel.store(0);
    job_->paused.store(1);
    // Clears the status so the user thread waits for a "Paused" written in this pass, not one left
    // over from the previous pass.
    UISetItemText(dialog_, kJobItemStatus, "");
    UIWindow dialog = dialog_;
    SplitJob* job = job_.get();
    // Set before the flag changes, so reading true after the check returns shows the check was
    // still blocked when the user acted.
    std::atomic<bool> acted{false};
    std::thread user([&] {
      EXPECT_TRUE(testsupport::WaitUntil(
          [&] { return UIItemText(dialog, kJobItemStatus) == "Paused"; }))
          << "the paused job never showed \"Paused\"";
      acted = true;
      if (stop) {
        job->cancel.store(1);
      } else {
        job->paused.store(0);
      }
    });
    // The main thread sits inside the check here until the user thread clears paused (result 0) or
    // sets cancel (result 1).
    EXPECT_EQ(SplitJobCheckPauseStop(job_.get()), stop ? 1 : 0);
    EXPECT_TRUE(acted.load());  // it waited for the user
    user.join();
  }
}

// A counter of exactly 1000 is not above the threshold, so nothing happens. A counter of 1001
// flushes, resets the counter to 0 and shows "Flushing memory".
TEST_F(JobControlTest, MemoryIsFlushedOnlyAfterMoreThanAThousandPages) {
  dstest::OpenedDoc source(testsupport::CorpusPath("geotopo-117-pages-outlines.pdf"));
  ASSERT_EQ(source.openResult(), 0u);
  // Load a few pages so the purge has something to drop.
  dsPage page = nullptr;
  // Acquires and releases the first 50 of the 117 pages so they are loaded before the purge.
  for (int32_t index = 0; index < 50; ++index) {
    ASSERT_EQ(DSAcquirePage(source.doc(), index, &page), 0u);
    DSReleasePage(page);
  }

  int32_t sinceFlush = 1000;
  EXPECT_EQ(SplitJobFlushMemory(job_.get(), source.doc(), &sinceFlush), 0u);
  EXPECT_EQ(sinceFlush, 1000);
  EXPECT_EQ(Status(), "");

  sinceFlush = 1001;
  EXPECT_EQ(SplitJobFlushMemory(job_.get(), source.doc(), &sinceFlush), 0u);
  EXPECT_EQ(sinceFlush, 0);
  EXPECT_EQ(Status(), "Flushing memory");
  // Everything purged comes back from the file.
  int32_t count = 0;
  EXPECT_EQ(DSGetPageCount(source.doc(), &count), 0u);
  EXPECT_EQ(count, 117);
  ASSERT_EQ(DSAcquirePage(source.doc(), 116, &page), 0u);
  DSReleasePage(page);

  // A null counter is accepted and still returns 0.
  EXPECT_EQ(SplitJobFlushMemory(job_.get(), source.doc(), nullptr), 0u);
}

// SplitJobSetFlushThreshold returns the previous threshold. Here the threshold is lowered to 2, so
// a counter of 3 flushes, and the closing call puts back kJobFlushThreshold.
TEST_F(JobControlTest, TheThresholdCanBeMovedForComparisons) {
  dstest::OpenedDoc source(testsupport::CorpusPath("outlines-4-pages.pdf"));
  ASSERT_EQ(source.openResult(), 0u);
  EXPECT_EQ(SplitJobSetFlushThreshold(2), kJobFlushThreshold);
  int32_t sinceFlush = 3;
  EXPECT_EQ(SplitJobFlushMemory(job_.get(), source.doc(), &sinceFlush), 0u);
  EXPECT_EQ(sinceFlush, 0);
  EXPECT_EQ(SplitJobSetFlushThreshold(kJobFlushThreshold), 2);
}

// The counter starts at 5 and the calls add 3 and then 0, giving 8; the null-counter call adds
// only to pagesDone, so 3 + 0 + 2 = 5. Counting pages also blanks the page-progress item to " ".
TEST_F(JobControlTest, CountersAddThePagesActuallyCopied) {
  int32_t sinceFlush = 5;
  UISetItemText(dialog_, kJobItemPageProgress, "page 3 of 7");
  SplitJobCountPages(job_.get(), 3, &sinceFlush);
  EXPECT_EQ(UIItemText(dialog_, kJobItemPageProgress), " ");
  SplitJobCountPages(job_.get(), 0, &sinceFlush);  // a fragment that copied nothing
  SplitJobCountPages(job_.get(), 2, nullptr);
  EXPECT_EQ(sinceFlush, 8);
  EXPECT_EQ(job_->pagesDone, 5);
  EXPECT_EQ(UIItemText(dialog_, kJobItemPagesDone), "5");
  SplitJobCountFile(job_.get());
  SplitJobCountFile(job_.get());
  EXPECT_EQ(job_->filesDone, 2);
  EXPECT_EQ(UIItemText(dialog_, kJobItemFilesDone), "2");
}

}  // namespace job_control_test
