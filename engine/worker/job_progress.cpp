/*
 * Runs the progress dialog of a split job and the calls that write into it. The dialog procedure
 * reaches the job through the window's user data. Pause and Stop act on the job's atomic flags.
 * The worker's final kUIMsgUser makes the dialog destroy itself. The Show calls read the job's
 * dialog pointer each time and do nothing once it is null. That pointer is null in silent mode,
 * and the worker sets it to null after its last message.
 */
#include "engine/worker/job_progress.h"

#include <cstdio>

#include "pdflib/memory/mm.h"
#include "platform/ui/ui_queue.h"

namespace {

SplitJob* DialogJob(UIWindow dialog) {
  // Null until the launcher stores the job, so every use below checks for null.
  return reinterpret_cast<SplitJob*>(UIGetWindowUserData(dialog));
}

void SetNumber(UIWindow dialog, int32_t item, int32_t value) {
  // 16 characters hold any int32_t in "%ld"; the longest, -2147483648, needs 11 plus the
  // terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%ld", static_cast<long>(value));
  UISetItemText(dialog, item, text);
}

}  // namespace

intptr_t JobProgressDialogProc(UIWindow dialog, uint32_t message, uintptr_t wParam,
                               intptr_t /*lParam*/) {
  switch (message) {
    case kUIMsgInitDialog:
      return 1;
    case kUIMsgCommand: {
      SplitJob* job = DialogJob(dialog);
      // The item id is in the low 16 bits of wParam.
      const int32_t item = static_cast<int32_t>(wParam & 0xFFFF);
      if (item == kJobItemPause && job != nullptr) {
        // Flips the flag: any non-zero value becomes 0, and 0 becomes 1. The worker sees it at its
        // next SplitJobCheckPauseStop.
        const int32_t nowPaused = job->paused.load() != 0 ? 0 : 1;
        job->paused.store(nowPaused);
        UISetItemText(dialog, kJobItemPause, nowPaused != 0 ? "Resume" : "Pause");
        return 1;
      }
      if (item == kJobItemStop && job != nullptr) {
        SplitJobPressStop(job);
        return 1;
      }
      return 0;
    }
    case kUIMsgUser:
      // The worker's last word: answer first so it goes on at once, then go.
      if (UIInSendMessage() != 0) {
        UIReplyMessage(0);
        UIDestroyWindowFromAnyThread(dialog);
      }
      return 1;
    default:
      // Closing the window does nothing; only Stop cancels.
      return 0;
  }
}

UIDialogTemplate JobProgressDialogTemplate() {
  UIDialogTemplate dialog;
  dialog.id = kJobProgressTemplate;
  dialog.caption = "Manual Split";
  dialog.width = 260;
  dialog.height = 150;
  using K = UIItemKind;
  // Entries with id -1 are fixed labels that are never written to. Each labelled value sits in the
  // same row as its label.
  dialog.items = {
      {-1, K::kStatic, "Source:", 7, 7, 50, 8, true},
      {kJobItemSource, K::kStatic, "", 60, 7, 193, 8, true},
      {-1, K::kStatic, "Fragment:", 7, 19, 50, 8, true},
      {kJobItemFragment, K::kStatic, "", 60, 19, 193, 8, true},
      {-1, K::kStatic, "Status:", 7, 31, 50, 8, true},
      {kJobItemStatus, K::kStatic, "", 60, 31, 193, 8, true},
      {kJobItemDetail, K::kStatic, "", 60, 43, 193, 8, true},
      {kJobItemPageProgress, K::kStatic, "", 60, 55, 193, 8, true},
      {-1, K::kStatic, "Pages in source:", 7, 69, 70, 8, true},
      {kJobItemPageCount, K::kStatic, "", 80, 69, 40, 8, true},
      {-1, K::kStatic, "Pages copied:", 7, 81, 70, 8, true},
      {kJobItemPagesDone, K::kStatic, "", 80, 81, 40, 8, true},
      {-1, K::kStatic, "Files written:", 7, 93, 70, 8, true},
      {kJobItemFilesDone, K::kStatic, "", 80, 93, 40, 8, true},
      {-1, K::kStatic, "Heaps:", 135, 69, 60, 8, true},
      {kJobItemHeapCount, K::kStatic, "", 198, 69, 40, 8, true},
      {-1, K::kStatic, "Memory blocks:", 135, 81, 60, 8, true},
      {kJobItemBlockCount, K::kStatic, "", 198, 81, 40, 8, true},
      {kJobItemPause, K::kButton, "Pause", 69, 125, 50, 14, true},
      {kJobItemStop, K::kDefaultButton, "Stop", 141, 125, 50, 14, true},
  };
  return dialog;
}

void JobProgressShowText(const SplitJob* job, int32_t item, const char* text) {
  // Read atomically because the worker stores null after the dialog goes away.
  UIWindow dialog = job->dialog.load();
  if (dialog != nullptr) UISetItemText(dialog, item, text);
}

void JobProgressShowNumber(const SplitJob* job, int32_t item, int32_t value) {
  UIWindow dialog = job->dialog.load();
  if (dialog != nullptr) SetNumber(dialog, item, value);
}

void JobProgressShowStatus(const SplitJob* job, const char* text) {
  JobProgressShowText(job, kJobItemStatus, text);
}

void SplitByControlFileShowMemoryUsage(UIWindow dialog) {
  if (dialog == nullptr) return;
  SetNumber(dialog, kJobItemHeapCount, MMGetHeapCount());
  SetNumber(dialog, kJobItemBlockCount, MMGetBlockCount());
}
