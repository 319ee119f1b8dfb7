// The progress dialog of a split job (template 136) and the texts a worker writes into it.
// Every text call does nothing when the job has no dialog (silent mode, or no template).
#pragma once

#include <cstdint>

#include "engine/job/split_job.h"
#include "platform/ui/ui.h"

inline constexpr int32_t kJobProgressTemplate = 136;

// Items of the progress dialog.
enum : int32_t {
  kJobItemFragment = 1007,      // current fragment (file name or path)
  kJobItemStatus = 1008,        // the worker's step texts
  kJobItemPageCount = 1019,     // pages of the source
  kJobItemBlockCount = 1022,    // live tracked memory blocks
  kJobItemHeapCount = 1023,     // heaps
  kJobItemPageProgress = 1027,  // written by document opening and page copying
  kJobItemPagesDone = 1028,
  kJobItemFilesDone = 1029,
  kJobItemPause = 1030,         // "Pause", "Resume" while paused
  kJobItemStop = 1031,
  kJobItemDetail = 1032,        // written by page copying and heap purging
  kJobItemSource = 1033,        // source file path
};

// Pause toggles `paused` and relabels itself; Stop sets `cancel`; kUIMsgUser sent from the
// worker's thread answers at once and destroys the dialog. The job is the dialog's user data.
intptr_t JobProgressDialogProc(UIWindow dialog, uint32_t message, uintptr_t wParam,
                               intptr_t lParam);

// A layout of template 136 (caption "Manual Split") for the front ends to register.
UIDialogTemplate JobProgressDialogTemplate();

void JobProgressShowText(const SplitJob* job, int32_t item, const char* text);
void JobProgressShowNumber(const SplitJob* job, int32_t item, int32_t value);  // "%ld"
void JobProgressShowStatus(const SplitJob* job, const char* text);  // item 1008

// The heap count in item 1023 and the tracked-block count in item 1022; nothing for a null
// dialog.
void SplitByControlFileShowMemoryUsage(UIWindow dialog);
