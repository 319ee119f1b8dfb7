// The place where runs not built yet stand: each reports 103 ("Not implemented yet.") with the
// watch mode as detail, so an input of that mode goes to the error folder untouched. Replace a
// stand-in here by the real function when it lands.
#include "engine/watch/pending_runs.h"

#include "pdflib/errors/report.h"

ErrorNumber SplitByCoordinateFileRun(SplitJob* job) {
  (void)job;
  ReportErrorDetailedAnsi(kErrNotImplemented, nullptr, SRC_LINE_FILE, "", "303", nullptr,
                          nullptr, nullptr, nullptr);
  return kErrNotImplemented;
}
