// Split by file size: consecutive pages gathered into fragments, each grown one page at a time
// until the file it makes reaches a size in kilobytes (at least one page each), named after a
// base name with a running number.
#pragma once

#include <cstdint>
#include <string>

#include "engine/job/split_job.h"
#include "core/types.h"
#include "pdflib/object/dob_object.h"
#include "platform/ui/ui.h"

// Starts the split on a worker thread. outputBase is a folder and the stem of every fragment
// name, with or without a ".pdf" extension of any case. Returns 0 once the job runs, or, where
// the starts wait, the job's result; when no job can be made, the number that says why (503,
// or the temporary folder's failure). Paths that do not fit a job's 260-byte fields are
// refused (404).
ErrorNumber SplitByFileSizeStart(UIModule instance, UIWindow parent, const char* inputPath,
                                 const char* outputBase, uint32_t shareSource,
                                 int32_t sizeLimitKb, uint32_t appendFlag, uint32_t overwrite,
                                 uint32_t updateMode);

// The worker thread of SplitByFileSizeStart; its argument is the job.
uint32_t SplitByFileSizeWorker(void* job);

// The loop: from the first page on, a fragment ends with the page whose addition brings the
// size of the file it makes to the job's sizeLimitKb or above (a limit of 0 or less: one page
// each); the last fragment takes what remains. Outside update mode the measured candidate is
// the fragment that is written; in update mode each measure is a candidate of its own, with the
// fragment's navigation. A stop leaves the growing fragment unwritten and is no failure.
ErrorNumber SplitByFileSizeLoop(DobDoc source, const char* outputBase, SplitJob* job);

// The size in kilobytes (bytes / 1024, truncated) of the file that pages first to last of
// document make as a fragment of their own in this update mode: its pages (links copied in
// update mode 1, as the fragment has them), named destinations and bookmarks in update mode,
// viewer settings always. Counted without a file; "Calculating fragment size %d kb" goes to the
// dialog's status item when a dialog is given.
ErrorNumber SplitByFileSizeEstimate(DobDoc document, int32_t firstPage, int32_t lastPage,
                                    UIWindow dialog, int32_t* sizeKbOut, uint32_t updateMode);

// The name of fragment number: the base without its ".pdf" extension (any case), the number,
// then the extension taken off or ".pdf". 404 (reported) when it does not fit nameOut (size
// bytes) with room for a naming suffix.
ErrorNumber SplitByFileSizeMakeName(const char* base, int32_t number, char* nameOut,
                                    int32_t size);

// Set a dialog item's text, or one number formatted into it; nothing without a dialog.
void SplitByFileSizeSetItemText(UIWindow dialog, int32_t item, const char* text);
void SplitByFileSizeSetItemNumber(UIWindow dialog, int32_t item, const char* format,
                                  int32_t number);
