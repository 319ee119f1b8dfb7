// THE PLACE WHERE NOT-YET-BUILT MODES STAND. Each start below reports 103 ("Not implemented
// yet.") with the mode as its detail, owned by the caller's window, and returns it. When the
// real function lands, delete its stub here and include its header in pending_starts.h.
#include "apps/gui/pending_starts.h"

#include "pdflib/errors/report.h"

namespace {

ErrorNumber NotYet(UIWindow parent, const char* mode) {
  ReportErrorDetailedAnsi(kErrNotImplemented, parent, __LINE__, __FILE__, nullptr, mode, nullptr,
                          nullptr, nullptr, nullptr);
  return kErrNotImplemented;
}

}  // namespace

std::string gWatchedFolderCoordinateFile;

ErrorNumber SplitByBookmarkStart(UIModule, UIWindow parent, const char*, const char*, int32_t,
                                 int32_t, int32_t, uint32_t, uint32_t) {
  return NotYet(parent, "Split by bookmarks");
}

ErrorNumber SplitByCoordinateFileStart(UIModule, UIWindow parent, const char*, uint32_t,
                                       const char*, const char*, int32_t, int32_t, uint32_t,
                                       uint32_t, uint32_t, uint32_t) {
  return NotYet(parent, "Split by coordinate file");
}

ErrorNumber SplitByFileSizeStart(UIModule, UIWindow parent, const char*, const char*, uint32_t,
                                 int32_t, uint32_t, uint32_t, uint32_t) {
  return NotYet(parent, "Split by file size");
}

ErrorNumber WatchedFolderInteractive(UIModule, UIWindow parent, SplitJob**, WatchMode,
                                     const char*) {
  return NotYet(parent, "Watched folder");
}

void WatchedFolderLoadSettings() {}
void WatchedFolderSaveSettings() {}

void PendingRegisterEngineTemplates(UIModule) {}
