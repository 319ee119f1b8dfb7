#include "engine/job/split_job.h"

#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <new>

#include "engine/job/job_temp_folder.h"
#include "engine/job/split_job_table.h"
#include "pdflib/errors/report.h"
#include "pdflib/memory/mm.h"
#include "platform/ui/ui_queue.h"

std::atomic<int32_t> gBatchMode{0};
std::atomic<int32_t> gAppIsReadyToDie{0};

namespace {

std::atomic<uint32_t> gWakeThread{0};

SplitJob* CreateJob(SplitJobKind kind, ErrorNumber* errorOut) {
  *errorOut = kErrNone;
  void* memory = MMTrackedCalloc(1, sizeof(SplitJob), SRC_LINE_FILE);
  if (memory == nullptr) {
    *errorOut = kErrNoMem;
    return nullptr;
  }
  // Value-initialised: every field is zero, the flags included.
  SplitJob* job = new (memory) SplitJob();
  job->kind = kind;
  *errorOut = SplitJobMakeTempFolder(time(nullptr), kJobFolderTries, job->tempFolder,
                                     sizeof job->tempFolder);
  if (*errorOut != kErrNone) {
    // Without its folder the job could not hold fragments; the failure is reported.
    SplitJobFree(job);
    return nullptr;
  }
  SplitJobTableAdd(nullptr, job);
  return job;
}

}  // namespace

SplitJob* SplitJobCreate() {
  ErrorNumber ignored = kErrNone;
  return CreateJob(JobKindSplit, &ignored);
}

SplitJob* SplitJobCreateWatch() {
  ErrorNumber ignored = kErrNone;
  return CreateJob(JobKindWatch, &ignored);
}

SplitJob* SplitJobCreateForStart(ErrorNumber* errorOut) {
  SplitJob* job = CreateJob(JobKindSplit, errorOut);
  // A start must never report a split that did not run as a success.
  if (job == nullptr && *errorOut == kErrNone) *errorOut = kErrNoMem;
  if (job == nullptr && *errorOut == kErrNoMem) ReportError(kErrNoMem, SRC_LINE_FILE);
  return job;
}

void SplitJobFree(SplitJob* job) {
  if (job == nullptr) return;
  SplitJobTableForget(job);
  PlatformThreadJoinAndClose(job->thread);
  job->thread = nullptr;
  job->~SplitJob();
  MMTrackedFree(job);
}

void SplitJobPressStop(SplitJob* job) {
  if (job == nullptr) return;
  int32_t now = job->cancel.load();
  // Any value but 0 means stopped; the count wraps past 0.
  while (!job->cancel.compare_exchange_weak(now, now == INT32_MAX ? 1 : now + 1)) {
  }
}

void SplitJobStopIfRunning(SplitJob* job) {
  if (job == nullptr) return;
  int32_t running = 0;
  job->cancel.compare_exchange_strong(running, 1);
}

void SplitJobRemoveTempFolder(const SplitJob* job) {
  // rmdir removes only an empty folder; anything left in it keeps it.
  if (job != nullptr && job->tempFolder[0] != '\0') ::rmdir(job->tempFolder);
}

int32_t SplitJobGetBatchMode() { return gBatchMode.load(); }

int32_t SplitJobSetBatchMode(int32_t value) {
  gBatchMode.store(value);
  return value;
}

void SplitJobSetWakeThread(uint32_t threadId) {
  if (threadId != 0 && threadId == PlatformThreadCurrentId()) UIMakeThreadQueue();
  gWakeThread.store(threadId);
}

void SplitJobWakeFrontEnd() {
  const uint32_t thread = gWakeThread.load();
  if (thread != 0) UIPostThreadMessage(thread, kSplitJobFinishedMessage, 0, 0);
}
