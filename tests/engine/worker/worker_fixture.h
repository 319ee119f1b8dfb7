// Worker tests: jobs made in a test folder, progress dialogs that the headless back end accepts
// and the test thread owns (it serves their messages while it waits), and a record of every
// text the status line showed.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/job/split_job.h"
#include "engine/job/split_job_table.h"
#include "engine/worker/job_control.h"
#include "engine/worker/job_progress.h"
#include "engine/worker/job_worker.h"
#include "platform/ui/ui_backend.h"
#include "platform/ui/ui_headless.h"
#include "platform/ui/ui_queue.h"
#include "tests/engine/job/job_fixture.h"

namespace workertest {

// The module whose template 136 the tests register.
inline const char kInstance = 'w';

// The headless back end, plus every text the status lines of all windows showed, in order.
class StatusRecorder : public UIBackend {
 public:
  intptr_t RunModalDialog(UIWindow window, intptr_t param) override {
    return inner_->RunModalDialog(window, param);
  }
  bool CreateModelessDialog(UIWindow window, intptr_t param) override {
    return inner_->CreateModelessDialog(window, param);
  }
  int ShowMessageBox(UIWindow owner, const std::string& text, const std::string& caption,
                     uint32_t flags) override {
    return inner_->ShowMessageBox(owner, text, caption, flags);
  }
  std::optional<std::string> ChooseFile(const UIFileDialog& request) override {
    return inner_->ChooseFile(request);
  }
  void ItemChanged(UIWindow window, int32_t itemId) override {
    const std::string text = UIItemText(window, itemId);
    int32_t button = 0;
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (itemId == kJobItemStatus) texts_.push_back(text);
      for (auto press = presses_.begin(); press != presses_.end(); ++press) {
        if (press->item == itemId && press->text == text) {
          button = press->button;
          presses_.erase(press);
          break;
        }
      }
    }
    if (button != 0) UIPressButton(window, button);
  }
  // Presses the button once, as soon as the item shows the text. The press comes from the
  // thread that set the text, before that thread goes on: a worker is stopped or paused at a
  // known point however the threads are scheduled. The dialog's thread must be serving.
  void PressWhen(int32_t itemId, const std::string& text, int32_t button) {
    std::lock_guard<std::mutex> lock(lock_);
    presses_.push_back({itemId, text, button});
  }
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(lock_);
    return texts_;
  }
  int Count(const std::string& text) {
    int count = 0;
    for (const auto& shown : Texts()) count += shown == text ? 1 : 0;
    return count;
  }

 private:
  std::shared_ptr<UIBackend> inner_ = UIMakeHeadlessBackend();
  struct Press {
    int32_t item;
    std::string text;
    int32_t button;
  };
  std::mutex lock_;
  std::vector<std::string> texts_;
  std::vector<Press> presses_;
};

class WorkerTest : public ::testing::Test {
 protected:
  WorkerTest()
      : tmpdir_("TMPDIR", temp_.File("tmp")),
        home_("QUORVEX_HOME", temp_.File("home")),
        script_({{},
                 [this](UIWindow, const std::string& text, const std::string&, uint32_t) {
                   boxes_.push_back(text);
                   return int{kUIIdOk};
                 },
                 {},
                 [this](UIWindow window, UIModule, int32_t templateId) {
                   if (templateId == kJobProgressTemplate) dialogs_.push_back(window);
                   return acceptDialogs_;
                 }}) {}

  void SetUp() override {
    std::filesystem::create_directories(temp_.File("tmp"));
    ASSERT_EQ(SplitJobTableCount(), 0) << "an earlier test left jobs in the table";
    UIRegisterDialogTemplate(&kInstance, JobProgressDialogTemplate());
    previousBackend_ = UISetBackend(recorder_);
  }

  void TearDown() override {
    for (int32_t i = 0; i < SplitJobTableCount(); ++i) {
      EXPECT_TRUE(WaitFinished(SplitJobTableGet(i))) << "a job never finished";
    }
    SplitJobTableReap();
    UISetBackend(previousBackend_);
    UIUnregisterDialogTemplate(&kInstance, kJobProgressTemplate);
    SplitJobSetStartsWait(0);
    gAppIsReadyToDie.store(0);
    UIMessage message;
    while (UIPeekMessage(&message) != 0) UIDispatchMessage(message);
  }

  // A split job of the table reading input.
  SplitJob* NewJob(const std::string& input) {
    SplitJob* job = SplitJobCreate();
    EXPECT_NE(job, nullptr);
    if (job != nullptr) std::snprintf(job->inputPath, sizeof job->inputPath, "%s", input.c_str());
    return job;
  }

  // Serves this thread's messages (the dialogs live here) until done() or the time-out.
  static bool Pump(const std::function<bool()>& done, int timeoutMs = 60000) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      UIMessage message;
      while (UIPeekMessage(&message) != 0) UIDispatchMessage(message);
      if (done()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      UIWaitMessage(5);
    }
  }
  static bool WaitFinished(SplitJob* job) {
    return Pump([job] { return job->finished.load() != 0; });
  }
  static bool IsWindow(UIWindow window) { return UIGetWindowThreadId(window) != 0; }

  testsupport::TempDir temp_;
  jobtest::EnvScope tmpdir_;
  jobtest::EnvScope home_;
  SilentModeScope loud_{0};
  std::vector<std::string> boxes_;
  std::vector<UIWindow> dialogs_;
  bool acceptDialogs_ = true;
  UIScopedHeadlessScript script_;
  std::shared_ptr<StatusRecorder> recorder_ = std::make_shared<StatusRecorder>();
  std::shared_ptr<UIBackend> previousBackend_;
};

}  // namespace workertest
