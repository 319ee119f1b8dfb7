// Split by file size: measuring a candidate fragment, fragment names and the dialog texts.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/fragment/fragment_naming.h"
#include "engine/fragment/fragment_save.h"
#include "engine/fragment/fragment_writer.h"
#include "engine/split/file_size.h"
#include "engine/worker/job_progress.h"
#include "pdflib/docstruct/catalog_view.h"
#include "pdflib/docstruct/named_dest_copy.h"
#include "pdflib/docstruct/outline_copy.h"
#include "pdflib/docstruct/page_moving.h"
#include "pdflib/document/doc.h"
#include "pdflib/document/funnel.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"

namespace {

// The candidate's pages and navigation, then its measure.
ErrorNumber FillAndMeasure(DobDoc document, DobDoc candidate, int32_t firstPage,
                           int32_t lastPage, UIWindow dialog, uint32_t updateMode,
                           int64_t* bytesOut) {
  // The nothrow allocation yields null on failure, which is reported and returned as kErrNoMem.
  std::unique_ptr<DAPageLinkMap> map(new (std::nothrow) DAPageLinkMap);
  if (map == nullptr) return REPORT_ERROR(kErrNoMem), kErrNoMem;
  DAPageLinkMapInit(map.get());
  // Appends pages firstPage to lastPage with no dialog given. The map records where each page
  // lands, for the named destinations below.
  ErrorNumber err = DSAppendPages(candidate, kDSAppendAtEnd, document, firstPage,
                                  lastPage - firstPage + 1, nullptr, kJobItemPageProgress,
                                  kJobItemDetail, 0, updateMode == 1 ? 1 : 0, map.get());
  // The candidate holds the names of its own pages, as the fragment will.
  if (err == 0 && updateMode != 0) {
    // Update mode 1 passes the map; other nonzero modes copy the names without it.
    err = DSCopyNamedDests(document, candidate, updateMode == 1 ? map.get() : nullptr);
  }
  // The map is freed on every path before bookmarks are copied; unique_ptr then deletes the object
  // itself.
  DAPageLinkMapFree(map.get());
  if (err == 0 && updateMode == 1) {
    SplitByFileSizeSetItemText(dialog, kJobItemStatus, kTextCopyingBookmarks);
    err = DSCopyOutlines(document, candidate);
  }
  if (err == 0) err = DSCopyCatalogView(document, candidate);
  // The size is counted without writing a file.
  if (err == 0) err = DobDocMeasureSave(candidate, bytesOut);
  return err;
}

}  // namespace

ErrorNumber SplitByFileSizeEstimate(DobDoc document, int32_t firstPage, int32_t lastPage,
                                    UIWindow dialog, int32_t* sizeKbOut, uint32_t updateMode) {
  if (sizeKbOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  DobDoc candidate = nullptr;
  ErrorNumber err = DobDocNew(&candidate);
  if (err != 0) return err;
  // If the connection fails, filling is skipped, but the candidate is still discarded below.
  err = DobDocConnectFunnel(document, candidate);
  int64_t bytes = 0;
  if (err == 0) {
    err = FillAndMeasure(document, candidate, firstPage, lastPage, dialog, updateMode, &bytes);
  }
  // The candidate is always let go, whatever failed.
  FragmentDiscard(document, candidate);
  if (err != 0) return err;
  // Truncated: 1535 bytes give 1 kb. Sizes beyond int32 are capped at INT32_MAX.
  const int64_t kilobytes = bytes / 1024;
  *sizeKbOut = kilobytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(kilobytes);
  SplitByFileSizeSetItemNumber(dialog, kJobItemStatus, "Calculating fragment size %d kb",
                               *sizeKbOut);
  return 0;
}

ErrorNumber SplitByFileSizeMakeName(const char* base, int32_t number, char* nameOut,
                                    int32_t size) {
  if (nameOut == nullptr || size <= 0) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  std::string stem = base != nullptr ? base : "";
  char extension[5] = {};
  // The added zero keeps the buffer terminated and writable for PFStripPdfExtension; the resize
  // then cuts at the terminator it leaves.
  stem.push_back('\0');
  PFStripPdfExtension(stem.data(), extension, 0);
  stem.resize(std::strlen(stem.c_str()));
  const std::string name =
      stem + std::to_string(number) + (extension[0] != '\0' ? extension : ".pdf");
  return FragmentNameCopy(name, kFragmentSuffixRoom, nameOut, size);
}

void SplitByFileSizeSetItemText(UIWindow dialog, int32_t item, const char* text) {
  if (dialog != nullptr) UISetItemText(dialog, item, text);
}

void SplitByFileSizeSetItemNumber(UIWindow dialog, int32_t item, const char* format,
                                  int32_t number) {
  if (dialog == nullptr) return;
  char text[1000];
  // snprintf cuts the text at 999 characters and always terminates it.
  std::snprintf(text, sizeof text, format, static_cast<int>(number));
  UISetItemText(dialog, item, text);
}
