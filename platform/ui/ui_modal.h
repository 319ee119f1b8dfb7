// Modal runs: dialogs run with UIDialogBoxParam, message boxes, file and folder choosers. While
// one runs the windows it blocks take no input: one without an owner blocks every top-level
// window of the program, one with an owner blocks that owner. At the program's end every run is
// ended at once, whatever thread it runs on, so that nothing waits for an answer nobody gives.
#pragma once

#include <cstdint>

#include "platform/ui/ui.h"

// Modal runs in progress in the process.
int32_t UIModalRunCount();
// 1 while a modal run blocks the window.
int UIIsWindowBlocked(UIWindow window);

// From any thread: every run in progress ends as cancelled (a dialog with kUIIdCancel, a box or
// a chooser as Escape ends it), and every later one returns at once as one that cannot be shown
// (a dialog -1, a box 0, a chooser nothing). For good: the program is ending.
void UIEndModalRuns();
int UIModalRunsEnded();
// Lets runs show again (tests that end runs more than once in one process).
void UIAllowModalRuns();

// For the layer's calls: registers a run for its life. Ended() is true when the program ended
// every run before this one could show.
class UIModalRun {
 public:
  explicit UIModalRun(UIWindow owner, UIWindow dialog = nullptr);
  ~UIModalRun();
  UIModalRun(const UIModalRun&) = delete;
  UIModalRun& operator=(const UIModalRun&) = delete;
  bool Ended() const { return ended_; }

 private:
  uint64_t id_ = 0;
  bool ended_ = false;
};
