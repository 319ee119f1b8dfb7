// The page record: allocation, release and the accessors of what a lookup found.
#include <atomic>

#include "pdflib/docstruct/page_tree.h"
#include "pdflib/docstruct/page_tree_internal.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"

namespace {

// Set once by the content interpreter; read by every worker that releases a page.
std::atomic<DSParseContextDestroyer> gParseContextDestroyer{nullptr};

// Default media box size, 612 by 792, each scaled by 65536 into the Fixed form that ReadBox fills
// box corners with.
constexpr Fixed kLetterWidth = 612 * 65536;
constexpr Fixed kLetterHeight = 792 * 65536;

// Reports the null-parameter warning and yields the same code through the comma operator, so a
// caller can report and return in one statement.
ErrorNumber NullArgument() { return REPORT_WARNING(kErrNullParameter), kErrNullParameter; }

// Reads a box array into box; *valid is false when the value is missing, not an array or
// shorter than four.
ErrorNumber ReadBox(dsPage page, const DobObject* value, DSRect* box, bool* valid) {
  *valid = false;
  // A missing entry is not an error: the result is 0 with *valid false, and the caller picks its
  // fallback.
  if (value == nullptr) return 0;
  MMHeap heap = nullptr;
  ErrorNumber err = DobDocGetPagesHeap(page->document, &heap);
  if (err != 0) return err;
  DobObject* array = nullptr;
  // A value that cannot be resolved is treated like a missing one, not passed on as an error.
  if (DobResolve(value, &array, heap, page->document) != 0) return 0;
  int32_t length = 0;
  // Only the first four elements are read, so a longer array such as [0 0 612 792 1] still gives a
  // valid box.
  if (DobGetRawType(array) != DobArray || DobArrayGetLengthDirect(array, &length) != 0 ||
      length < 4) {
    return 0;
  }
  Fixed corners[4] = {0, 0, 0, 0};
  for (int32_t i = 0; i < 4; ++i) {
    DobObject* element = nullptr;
    err = DobArrayGetDirect(array, i, &element);
    if (err == 0) err = DobGetNumber(element, &corners[i], heap, page->document);
    // An unreadable corner is returned as an error, and box is left untouched because the corners
    // are written only after all four are read.
    if (err != 0) return err;
  }
  box->left = corners[0];
  box->bottom = corners[1];
  box->right = corners[2];
  box->top = corners[3];
  *valid = true;
  return 0;
}

}  // namespace

void DSSetParseContextDestroyer(DSParseContextDestroyer destroyer) {
  // DSReleasePage loads this on whatever thread releases a page; until it is set, released pages
  // drop their parse context without destroying it.
  gParseContextDestroyer.store(destroyer);
}

dsPage DSAllocPage() {
  return static_cast<dsPage>(MMNewSmall(sizeof(dsPageRec), 1, SRC_LINE_FILE));
}

ErrorNumber DSFreePageHandle(dsPage page) {
  // Frees only the record; DSReleasePage is the path that also ends the page's parse context.
  if (page == nullptr) return REPORT_WARNING(kErrFreeNullPage), kErrFreeNullPage;
  MMFreeSmall(page);
  return 0;
}

// Only a null handle counts as invalid; nothing inside the record is checked.
int DSIsInvalidPage(dsPage page) { return page == nullptr ? 1 : 0; }

ErrorNumber DSReleasePage(dsPage page) {
  if (DSIsInvalidPage(page)) return REPORT_WARNING(kErrFreeNullPage), kErrFreeNullPage;
  const DSParseContextDestroyer destroy = gParseContextDestroyer.load();
  if (page->parseContext != nullptr && destroy != nullptr) destroy(page->parseContext);
  page->parseContext = nullptr;
  return DSFreePageHandle(page);
}

ErrorNumber DSGetMediaBox(dsPage page, DSRect* boxOut) {
  if (DSIsInvalidPage(page) || boxOut == nullptr) return NullArgument();
  bool valid = false;
  ErrorNumber err = ReadBox(page, page->mediaBox, boxOut, &valid);
  if (err != 0) return err;
  // An unusable media box still succeeds: a warning is reported and the default letter-sized box
  // is written instead.
  if (!valid) {
    REPORT_WARNING(kErrBadMediaBox);
    *boxOut = DSRect{0, kLetterHeight, kLetterWidth, 0};
  }
  return 0;
}

ErrorNumber DSGetCropBox(dsPage page, DSRect* boxOut) {
  if (DSIsInvalidPage(page) || boxOut == nullptr) return NullArgument();
  bool valid = false;
  ErrorNumber err = ReadBox(page, page->cropBox, boxOut, &valid);
  if (err != 0) return err;
  // Falls back to the media box, so a page without a readable crop box gets its media box, or the
  // default one when that is also unusable.
  return valid ? 0 : DSGetMediaBox(page, boxOut);
}

ErrorNumber DSGetPageContents(dsPage page, DobObject** contentsOut) {
  if (DSIsInvalidPage(page) || contentsOut == nullptr) return NullArgument();
  *contentsOut = nullptr;
  MMHeap heap = nullptr;
  ErrorNumber err = DobDocGetPagesHeap(page->document, &heap);
  if (err != 0) return err;
  SBAtom contents = 0;
  err = DSMakeAtom(page->document, "Contents", &contents);
  if (err != 0) return err;
  return DobDictGet(page->pageEntry, contents, contentsOut, heap, page->document);
}

ErrorNumber DSGetPageResources(dsPage page, DobObject** resourcesOut) {
  if (DSIsInvalidPage(page) || resourcesOut == nullptr) return NullArgument();
  *resourcesOut = page->resources;
  // *resourcesOut is written before the check, so a caller gets null together with
  // kErrBadResources.
  if (page->resources == nullptr) return REPORT_WARNING(kErrBadResources), kErrBadResources;
  return 0;
}

ErrorNumber DSGetPageRotation(dsPage page, int32_t* degreesOut) {
  if (DSIsInvalidPage(page) || degreesOut == nullptr) return NullArgument();
  *degreesOut = 0;
  // No /Rotate entry, or one that is not an integer, gives 0 degrees with no error; an integer is
  // returned as stored, not reduced to a range.
  if (page->rotation == nullptr) return 0;
  MMHeap heap = nullptr;
  ErrorNumber err = DobDocGetPagesHeap(page->document, &heap);
  if (err != 0) return err;
  if (DobGetType(page->rotation, heap, page->document) != DobInt) return 0;
  return DobGetInt(page->rotation, degreesOut, heap, page->document);
}

ErrorNumber DSGetPageDict(dsPage page, DobObject** pageEntryOut) {
  if (DSIsInvalidPage(page) || pageEntryOut == nullptr) return NullArgument();
  *pageEntryOut = page->pageEntry;
  return 0;
}

ErrorNumber DSGetPageDictAndDoc(dsPage page, DobObject** pageEntryOut, DobDoc* documentOut) {
  if (DSIsInvalidPage(page)) return NullArgument();
  // Either out pointer may be null; only the page handle is required.
  if (pageEntryOut != nullptr) *pageEntryOut = page->pageEntry;
  if (documentOut != nullptr) *documentOut = page->document;
  return 0;
}

ErrorNumber DSSetPageParse(dsPage page, CPParseContext context) {
  if (DSIsInvalidPage(page)) return NullArgument();
  // Replaces any earlier context without destroying it; only the context held when DSReleasePage
  // runs is destroyed.
  page->parseContext = context;
  return 0;
}

ErrorNumber DSGetPageParse(dsPage page, CPParseContext* contextOut) {
  if (DSIsInvalidPage(page) || contextOut == nullptr) return NullArgument();
  *contextOut = page->parseContext;
  return 0;
}
