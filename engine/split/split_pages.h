// Split into single pages: every page of the source into a numbered file of its own.
#pragma once

#include <cstdint>

#include "engine/job/split_job.h"
#include "core/types.h"
#include "pdflib/object/dob_object.h"

// Widest fragment number: a 32-bit number has at most 10 digits, more would only be zeros.
inline constexpr int32_t kSplitPagesMaxDigits = 10;

// Asks for the source ("Choose a PDF file"; its cancel or failure is returned) and for the
// prefix ("Save fragments as", initial name "frag"; cancel returns 0), then starts with share 0,
// digits 1, first number 1 and append flag 1.
ErrorNumber SplitIntoPagesInteractive(UIModule instance, UIWindow parent, uint32_t overwrite,
                                      uint32_t updateMode);

// Starts the split on a worker thread: the prefix (folder and base name, optionally ending in
// ".pdf") names the fragments; digits 0 numbers them by page, else from firstNumber with at
// least digits digits (clamped to 0 .. kSplitPagesMaxDigits). Returns 0 once the job runs, or,
// where the starts wait (automation server), the job's result; without a job, why none could be
// made. Paths that do not fit a job's 260-byte fields are refused (404).
ErrorNumber SplitIntoPagesStart(UIModule instance, UIWindow parent, const char* outputPrefix,
                                const char* inputPath, uint32_t shareSource, int32_t digits,
                                int32_t firstNumber, uint32_t appendFlag, uint32_t overwrite,
                                uint32_t updateMode);

// The single-page loop, also run by watched folders: every page from the first, each written
// by the naming rules of the job's namingType. Stops between pages when the job is stopped.
ErrorNumber SplitIntoPagesRun(DobDoc source, const char* outputPrefix, SplitJob* job);

// The name of one fragment: the prefix without its ".pdf" extension (any case), suffix (may be
// null), the number (with at least digits digits when digits > 0, leading zeros), then the
// removed extension or ".pdf". 404 when it does not fit nameOut (size bytes).
ErrorNumber SplitIntoPagesMakeName(const char* prefix, const char* suffix, int32_t digits,
                                   int32_t number, char* nameOut, int32_t size);

// The worker thread of SplitIntoPagesStart; its argument is the job.
uint32_t SplitIntoPagesWorker(void* job);
