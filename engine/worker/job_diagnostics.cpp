/*
 * Helpers for checking a control-file split by hand. The job is remembered by pointer, together
 * with a copy of its output folder, and the folder is compared again later. The job is used only
 * while the split-job table still lists it. A separate routine times repeated rewrites of one
 * cross-reference entry and shows the result as a warning.
 */
#include "engine/worker/job_diagnostics.h"

#include <cstdio>
#include <cstring>

#include "engine/job/split_job_table.h"
#include "pdflib/document/doc_record.h"
#include "pdflib/errors/report.h"
#include "pdflib/xref/xref.h"
#include "platform/sys/clock.h"

namespace {

// Not owned; it is only read through RememberedJob, which checks that the table still holds it.
const SplitJob* gLastControlFileJob = nullptr;
char gLastControlFileFolder[kSplitJobTextSize];

// The remembered job only while the table still holds it: a swept job is gone.
const SplitJob* RememberedJob() {
  for (int32_t index = 0; index < SplitJobTableCount(); ++index) {
    if (SplitJobTableGet(index) == gLastControlFileJob) return gLastControlFileJob;
  }
  return nullptr;
}

}  // namespace

void SplitByControlFileRememberJob(const SplitJob* job, const char* outputFolder) {
  gLastControlFileJob = job;
  // A null folder is stored as an empty string; snprintf cuts longer paths to kSplitJobTextSize -
  // 1 characters.
  std::snprintf(gLastControlFileFolder, sizeof gLastControlFileFolder, "%s",
                outputFolder != nullptr ? outputFolder : "");
}

int SplitByControlFileCheckFolder() {
  const SplitJob* job = RememberedJob();
  // With no remembered job, or one already swept, the guard stays quiet.
  if (job == nullptr) return 0;
  if (std::strncmp(job->outputPath, gLastControlFileFolder, kSplitJobTextSize) == 0) return 0;
  ReportErrorDetailedAnsi(0, nullptr, SRC_LINE_FILE, "destFolderPath is corrupt", job->outputPath,
                          nullptr, nullptr, nullptr, nullptr);
  return 1;
}

int32_t SplitByControlFileTimeXrefClear(DobDoc document) {
  if (document == nullptr) return 0;
  XRTable table = DobDocGetXRefTable(document);
  const uint32_t start = PlatformTickCount();
  // Stops early at the first failed get or set, so the time then covers fewer than 500000 rounds.
  for (int32_t round = 0; round < 500000; ++round) {
    XREntry entry;
    if (XRGetEntry(table, 1, &entry) != 0) break;
    entry.loaded = nullptr;
    if (XRSetEntry(table, 1, &entry) != 0) break;
  }
  const auto elapsed = static_cast<int32_t>(PlatformTicksElapsed(start, PlatformTickCount()));
  char text[80];
  std::snprintf(text, sizeof text, "total time to destroy xref table= %ld",
                static_cast<long>(elapsed));
  ShowWarningNoOwner(text);
  return elapsed;
}
