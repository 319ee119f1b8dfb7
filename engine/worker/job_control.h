// What every mode loop does at the top of a fragment (pause and stop, memory flush) and after
// copying pages (the counters).
#pragma once

#include <cstdint>

#include "engine/job/split_job.h"
#include "pdflib/object/dob_object.h"

// A flush is due once more than this many pages (file-size loop: fragments) were copied since
// the last one.
inline constexpr int32_t kJobFlushThreshold = 1000;

// The threshold in force, kJobFlushThreshold unless a test compares runs with and without
// flushes. Returns the previous value.
int32_t SplitJobSetFlushThreshold(int32_t pages);

// While the job is paused and not stopped, shows "Paused" and sleeps a second. 1 when the job is
// stopped (the loop then ends normally, without a failure), else 0.
int SplitJobCheckPauseStop(SplitJob* job);

// When *sinceFlush is above the threshold: shows "Flushing memory", purges the source's
// heaps (progress in the job's page and detail items) and restarts *sinceFlush at 0. The purge's
// error, else 0.
ErrorNumber SplitJobFlushMemory(SplitJob* job, DobDoc source, int32_t* sinceFlush);

// After a copy of pages: item 1027 gets a single blank, pagesCopied (the pages actually
// appended) is added to *sinceFlush (may be null) and to `pagesDone`, which item 1028 shows.
void SplitJobCountPages(SplitJob* job, int32_t pagesCopied, int32_t* sinceFlush);

// After a fragment is finished: `filesDone` goes up by one and item 1029 shows it.
void SplitJobCountFile(SplitJob* job);
