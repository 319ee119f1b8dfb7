/*
 * Exercises the progress dialog's template and procedure under a headless UI: item ids, the Pause
 * and Stop buttons and the job flags they set, how the dialog ends on a worker's message, and the
 * helpers that write status, text, numbers and memory figures into it. SetUp registers the
 * template, and each test opens the dialog through Open, which links it to a job when one is
 * given. TearDown destroys the dialog only if it still has a thread id, because one test has
 * already seen it destroyed.
 */
#include "engine/worker/job_progress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

#include "pdflib/memory/mm.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_queue.h"

namespace job_progress_test {

// Only its address is used, as the module handle for the template and the dialog.
const char kModule = 'p';

class JobProgressTest : public ::testing::Test {
 protected:
  void SetUp() override { UIRegisterDialogTemplate(&kModule, JobProgressDialogTemplate()); }
  void TearDown() override {
    // A thread id of 0 marks a dialog that is already gone, as after a worker's final message.
    if (UIGetWindowThreadId(dialog_) != 0) UIDestroyWindowFromAnyThread(dialog_);
    UIUnregisterDialogTemplate(&kModule, kJobProgressTemplate);
  }

  // The dialog as a start function makes it: modeless, holding the job.
  UIWindow Open(SplitJob* job) {
    dialog_ = UICreateDialogParam(&kModule, kJobProgressTemplate, nullptr, JobProgressDialogProc,
                                  0);
    // When no job is given, the dialog is left unlinked, so its buttons find no job to act on.
    if (dialog_ != nullptr && job != nullptr) {
      UISetWindowUserData(dialog_, reinterpret_cast<intptr_t>(job));
      job->dialog.store(dialog_);
    }
    return dialog_;
  }

  UIScopedHeadlessScript script_{{{}, {}, {}, [](UIWindow, UIModule, int32_t) { return true; }}};
  std::unique_ptr<SplitJob> job_ = std::make_unique<SplitJob>();  // zero-filled
  UIWindow dialog_ = nullptr;
};

// Every item with a positive id must appear only once, and each listed id must be present. After
// the dialog opens, the two buttons start out labelled "Pause" and "Stop".
TEST_F(JobProgressTest, TheTemplateHoldsEveryItemTheWorkersWrite) {
  const UIDialogTemplate dialog = JobProgressDialogTemplate();
  EXPECT_EQ(dialog.id, kJobProgressTemplate);
  EXPECT_EQ(dialog.caption, "Manual Split");
  std::set<int32_t> ids;
  for (const auto& item : dialog.items) {
    if (item.id > 0) {
      // insert reports false for an id already in the set, which is how a duplicate is caught.
      EXPECT_TRUE(ids.insert(item.id).second) << "item " << item.id << " twice";
    }
  }
  for (int32_t id : {1007, 1008, 1019, 1022, 1023, 1027, 1028, 1029, 1030, 1031, 1032, 1033}) {
    EXPECT_EQ(ids.count(id), 1u) << "item " << id;
  }
  ASSERT_NE(Open(nullptr), nullptr);
  EXPECT_EQ(UIItemText(dialog_, kJobItemPause), "Pause");
  EXPECT_EQ(UIItemText(dialog_, kJobItemStop), "Stop");
}

// Each press flips paused between 1 and 0 and swaps the label between "Resume" and "Pause"; cancel
// is not touched.
TEST_F(JobProgressTest, PauseTogglesTheFlagAndItsLabel) {
  ASSERT_NE(Open(job_.get()), nullptr);
  UIPressButton(dialog_, kJobItemPause);
  EXPECT_EQ(job_->paused.load(), 1);
  EXPECT_EQ(UIItemText(dialog_, kJobItemPause), "Resume");
  UIPressButton(dialog_, kJobItemPause);
  EXPECT_EQ(job_->paused.load(), 0);
  EXPECT_EQ(UIItemText(dialog_, kJobItemPause), "Pause");
  EXPECT_EQ(job_->cancel.load(), 0);
}

// Neither the close box nor Escape sets cancel or destroys the dialog. Stop sets cancel but also
// leaves the dialog alive.
TEST_F(JobProgressTest, OnlyStopCancelsNotTheCloseBoxNorEscape) {
  ASSERT_NE(Open(job_.get()), nullptr);
  UIClickClose(dialog_);
  UIPressEscape(dialog_);
  EXPECT_EQ(job_->cancel.load(), 0);
  EXPECT_NE(UIGetWindowThreadId(dialog_), 0u);
  UIPressButton(dialog_, kJobItemStop);
  EXPECT_EQ(job_->cancel.load(), 1);
  EXPECT_NE(UIGetWindowThreadId(dialog_), 0u);  // the worker ends the dialog, not Stop
}

// With no job in the user data, presses leave the label unchanged and nothing else fails.
TEST_F(JobProgressTest, ButtonsOfADialogWithoutAJobDoNothing) {
  ASSERT_NE(Open(nullptr), nullptr);
  UIPressButton(dialog_, kJobItemPause);
  UIPressButton(dialog_, kJobItemStop);
  EXPECT_EQ(UIItemText(dialog_, kJobItemPause), "Pause");
}

// A message sent from the dialog's own thread leaves the dialog in place. The same message sent
// from another thread is answered with 0, and then the dialog is destroyed.
TEST_F(JobProgressTest, TheWorkersLastMessageIsAnsweredThenTheDialogGoes) {
  ASSERT_NE(Open(job_.get()), nullptr);
  // From its own thread the message is no worker's: the dialog stays.
  UISendMessage(dialog_, kUIMsgUser, 0, 0);
  EXPECT_NE(UIGetWindowThreadId(dialog_), 0u);

  std::atomic<int> answered{0};
  std::atomic<intptr_t> answer{-1};
  UIWindow dialog = dialog_;
  std::thread worker([&] {
    answer = UISendMessage(dialog, kUIMsgUser, 0, 0);
    answered = 1;
  });
  // The dialog's messages are dispatched on this thread, so it keeps pumping its queue until the
  // worker's send has returned.
  while (answered.load() == 0) {
    UIWaitMessage(5);
    UIMessage message;
    while (UIPeekMessage(&message) != 0) UIDispatchMessage(message);
  }
  worker.join();
  EXPECT_EQ(answer.load(), 0);
  EXPECT_EQ(UIGetWindowThreadId(dialog_), 0u);
}

TEST_F(JobProgressTest, TextsGoToTheJobsDialogAndNowhereWithoutOne) {
  // With job->dialog still null, the write goes nowhere and nothing fails.
  JobProgressShowStatus(job_.get(), "no dialog yet");  // nothing to write to, no harm
  ASSERT_NE(Open(job_.get()), nullptr);
  JobProgressShowStatus(job_.get(), "Copying page");
  JobProgressShowText(job_.get(), kJobItemFragment, "frag1.pdf");
  // Negative numbers are shown with their minus sign.
  JobProgressShowNumber(job_.get(), kJobItemPagesDone, -42);
  EXPECT_EQ(UIItemText(dialog_, kJobItemStatus), "Copying page");
  EXPECT_EQ(UIItemText(dialog_, kJobItemFragment), "frag1.pdf");
  EXPECT_EQ(UIItemText(dialog_, kJobItemPagesDone), "-42");
}

// Allocates one tracked block first so the block count being shown includes it. The figures must
// match MMGetHeapCount and MMGetBlockCount at the moment they are read.
TEST_F(JobProgressTest, MemoryUsageShowsHeapsAndBlocks) {
  ASSERT_NE(Open(nullptr), nullptr);
  void* block = MMTrackedMalloc(16, SRC_LINE_FILE);
  SplitByControlFileShowMemoryUsage(dialog_);
  EXPECT_EQ(UIItemText(dialog_, kJobItemHeapCount), std::to_string(MMGetHeapCount()));
  EXPECT_EQ(UIItemText(dialog_, kJobItemBlockCount), std::to_string(MMGetBlockCount()));
  MMTrackedFree(block);
  // A null dialog is accepted.
  SplitByControlFileShowMemoryUsage(nullptr);
}

}  // namespace job_progress_test
