/*
 * Helpers that every mode loop calls on its worker thread. Each fragment starts by polling pause
 * and stop, then may flush memory. After each copy, the page and file counters are updated. The
 * loop owns a *sinceFlush counter: SplitJobCountPages raises it, and SplitJobFlushMemory resets it
 * to 0 once it passes the shared threshold. The progress texts go through the job's dialog, if
 * there is one.
 */
#include "engine/worker/job_control.h"

#include <atomic>

#include "engine/worker/job_progress.h"
#include "pdflib/document/purge.h"
#include "platform/sys/clock.h"

namespace {
// Atomic because worker threads read it while SplitJobSetFlushThreshold may swap it from another
// thread.
std::atomic<int32_t> gFlushThreshold{kJobFlushThreshold};
}  // namespace

// exchange hands back the old value, so a caller can put it back after a run.
int32_t SplitJobSetFlushThreshold(int32_t pages) { return gFlushThreshold.exchange(pages); }

int SplitJobCheckPauseStop(SplitJob* job) {
  // cancel is tested on every pass, so a Stop pressed while paused ends the wait within about one
  // sleep of 1000 ms.
  while (job->paused.load() != 0 && job->cancel.load() == 0) {
    JobProgressShowStatus(job, "Paused");
    PlatformSleepMs(1000);
  }
  return job->cancel.load() != 0 ? 1 : 0;
}

ErrorNumber SplitJobFlushMemory(SplitJob* job, DobDoc source, int32_t* sinceFlush) {
  // The test is strictly greater, so with the threshold at 1000 the flush comes when the counter
  // reaches 1001. A null counter never flushes.
  if (sinceFlush == nullptr || *sinceFlush <= gFlushThreshold.load()) return 0;
  JobProgressShowStatus(job, "Flushing memory");
  const ErrorNumber error =
      DobDocPurgeHeaps(source, job->dialog.load(), job->pageItem, job->detailItem);
  // On failure *sinceFlush keeps its value, so the next call tries the purge again.
  if (error != 0) return error;
  *sinceFlush = 0;
  return 0;
}

void SplitJobCountPages(SplitJob* job, int32_t pagesCopied, int32_t* sinceFlush) {
  // Clears what page copying left in the page-progress item.
  JobProgressShowText(job, kJobItemPageProgress, " ");
  if (sinceFlush != nullptr) *sinceFlush += pagesCopied;
  job->pagesDone += pagesCopied;
  JobProgressShowNumber(job, kJobItemPagesDone, job->pagesDone);
}

void SplitJobCountFile(SplitJob* job) {
  job->filesDone += 1;
  JobProgressShowNumber(job, kJobItemFilesDone, job->filesDone);
}
