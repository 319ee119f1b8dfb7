#include "apps/common/job_ending.h"

#include <string>

#include "apps/common/end_signals.h"
#include "engine/job/held_leftovers.h"
#include "engine/job/split_job_table.h"
#include "pdflib/errors/report.h"

void StopRunningJobs() {
  for (int32_t i = 0; i < SplitJobAllCount(); ++i) {
    SplitJob* job = SplitJobAllGet(i);
    if (job == nullptr || job->finished.load(std::memory_order_acquire) != 0) continue;
    SplitJobPressStop(job);
    if (job->kind == JobKindSplit) {
      ReportErrorDetailedAnsi(kErrUserCancel, nullptr, SRC_LINE_FILE, "Stopped before the end",
                              job->inputPath, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

void StopRunningJobsAgain() {
  for (int32_t i = 0; i < SplitJobAllCount(); ++i) {
    SplitJob* job = SplitJobAllGet(i);
    if (job == nullptr || job->finished.load(std::memory_order_acquire) != 0) continue;
    SplitJobPressStop(job);
  }
}

void SayWhatTheEndLeaves() {
  const std::string kept = SplitJobKeptFragmentsText(SplitJobKeepHeldFragments());
  SetReportsToStandardError(1);
  NoteWarning(kept.empty() ? kTextEndedAtOnceNothingHeld : kept.c_str());
}

int EndAtOnceStatus() {
  SayWhatTheEndLeaves();
  const ErrorNumber first = GetFirstErrorCode();
  return ExitStatusOf(first != 0 ? first : kErrUserCancel);
}
