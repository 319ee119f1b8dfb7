#include "apps/common/job_ending.h"

#include <string>

#include "apps/common/end_line.h"
#include "apps/common/end_signals.h"
#include "engine/job/held_leftovers.h"
#include "engine/job/split_job_table.h"
#include "pdflib/document/doc_save.h"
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

ErrorNumber EndAtOnce() {
  // Saves first: once they stand still, what is held and what is published stay as they are
  // while the end looks at them. Then no other thread says anything more.
  DobDocEndSavesAtOnce();
  ReportsHoldForTheEnd();
  SayWhatTheEndLeaves();
  const ErrorNumber first = GetFirstErrorCode();
  return first != 0 ? first : kErrUserCancel;
}

int EndAtOnceStatus(const char* program, const std::string& input) {
  const ErrorNumber number = EndAtOnce();
  // Reports now wait for good on every other thread: this line stays the last.
  return SayLastLine(program, number, input);
}
