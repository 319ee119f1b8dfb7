// Where the modes that are not built yet stand. Every stand-in is read and chosen as the real
// one would be, then reports 103 with its mode as the detail. When a mode lands, delete its
// stand-in here and include the real declaration in pending_starts.h's place.
#include "apps/cli/pending_starts.h"

#include "pdflib/errors/report.h"

namespace {

ErrorNumber NotYet(const char* mode) {
  ReportErrorDetailedAnsi(kErrNotImplemented, nullptr, SRC_LINE_FILE, "", mode, nullptr, nullptr,
                          nullptr, nullptr);
  return kErrNotImplemented;
}

}  // namespace

ErrorNumber SplitByBookmarkStart(UIModule, UIWindow, const char*, const char*, int32_t, int32_t,
                                 uint32_t, uint32_t, uint32_t) {
  return NotYet("split by bookmarks");
}

ErrorNumber TextExtractionRangeStart(UIModule, UIWindow, const char*, uint32_t, const char*,
                                     int32_t, int32_t) {
  return NotYet("text extraction of a page range");
}

ErrorNumber TextExtractionStart(UIModule, UIWindow, const char*, uint32_t, const char*) {
  return NotYet("text extraction");
}

ErrorNumber SplitByCoordinateFileStart(UIModule, UIWindow, const char*, uint32_t, const char*,
                                       const char*, int32_t, int32_t, uint32_t paperSizeMode,
                                       uint32_t, uint32_t, uint32_t) {
  return NotYet(paperSizeMode != 0 ? "split by paper size" : "split by coordinate file");
}

ErrorNumber DebugParsePageStart(UIModule, UIWindow, const char*, uint32_t, const char*, int32_t) {
  return NotYet("parse a page");
}

ErrorNumber SplitByBookmarkInteractive(UIModule, UIWindow, uint32_t, uint32_t) {
  return NotYet("split by bookmarks");
}

ErrorNumber SplitByCoordinateFileInteractive(UIModule, UIWindow, uint32_t, uint32_t, uint32_t) {
  return NotYet("split by coordinate file");
}

ErrorNumber DebugParsePageInteractive(UIModule, UIWindow) { return NotYet("parse a page"); }
ErrorNumber DebugLogPageInteractive(UIModule, UIWindow) { return NotYet("log a page"); }
ErrorNumber DebugParseAllPagesInteractive(UIModule, UIWindow) {
  return NotYet("parse every page of a file");
}
ErrorNumber CPParseFirstPageOfFile() { return NotYet("parse first page of a file"); }

void CliShowAboutBox(UIModule) { NotYet("about box"); }
