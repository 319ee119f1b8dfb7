// The page-level entries of the rectangle-text functions: acquire and parse a page, fill, release.
#include "pdflib/content/cp_context.h"
#include "pdflib/content/text_items.h"
#include "pdflib/coord/rect_text.h"
#include "pdflib/docstruct/page_tree.h"
#include "core/error_numbers.h"

namespace {

// Acquires and parses page pageIndex; *pageOut is set whenever the page was acquired.
ErrorNumber ParsedPage(DobDoc document, int32_t pageIndex, dsPage* pageOut,
                       CPParseContext* contextOut, int32_t* itemCountOut) {
  ErrorNumber err = DSAcquirePage(document, pageIndex, pageOut);
  if (err != 0) return err;
  // Once the page is acquired it stays held whatever the later steps return, so the caller must
  // release it; later steps are skipped after the first failure, whose error is returned.
  err = CPParsePage(document, *pageOut);
  if (err == 0) err = DSGetPageParse(*pageOut, contextOut);
  if (err == 0) err = CPGetPageMarkingObjectCount(*pageOut, itemCountOut);
  return err;
}

// Callers start with a null page, so this can run after any outcome of ParsedPage.
void Release(dsPage page) {
  if (page != nullptr) DSReleasePage(page);
}

void EmptyBuffer(char* buffer, int32_t size) {
  if (buffer != nullptr && size > 0) buffer[0] = '\0';
}

}  // namespace

ErrorNumber CPGatherCoordinateRectText(DobDoc document, int32_t pageIndex,
                                       CPCoordinateRect* records, int32_t count) {
  // Every record is reset before the page is read, so on any failure each reports no text found; a
  // null records pointer skips the loop.
  for (int32_t i = 0; records != nullptr && i < count; ++i) {
    records[i].foundText[0] = u'\0';
    records[i].foundLength = 0;
    records[i].found = 0;
  }
  dsPage page = nullptr;
  CPParseContext context = nullptr;
  int32_t itemCount = 0;
  ErrorNumber err = ParsedPage(document, pageIndex, &page, &context, &itemCount);
  if (err == 0) err = CPFillCoordinateRectText(context, itemCount, records, count);
  Release(page);
  return err;
}

ErrorNumber CPGetTextInRectsOfPage(DobDoc document, int32_t pageIndex, char* appendBuffer,
                                   int32_t appendSize, char* compareBuffer, int32_t compareSize,
                                   char* replaceBuffer, int32_t replaceSize, const Fixed* rects,
                                   const int32_t* kinds, const char* expectedTexts,
                                   int32_t rectCount, int32_t* matchOut) {
  EmptyBuffer(appendBuffer, appendSize);
  EmptyBuffer(compareBuffer, compareSize);
  EmptyBuffer(replaceBuffer, replaceSize);
  dsPage page = nullptr;
  CPParseContext context = nullptr;
  int32_t itemCount = 0;
  const ErrorNumber err = ParsedPage(document, pageIndex, &page, &context, &itemCount);
  // Without an acquired page the acquisition error is returned, or kErrNullParameter when no error
  // came back yet the page is null.
  if (page == nullptr) return err != 0 ? err : kErrNullParameter;
  // With a page held, a later parse failure only leaves the three buffers empty: the page is still
  // released and 0 is returned.
  if (err == 0) {
    CPGetTextInRects(context, itemCount, appendBuffer, appendSize, compareBuffer, compareSize,
                     replaceBuffer, replaceSize, rects, kinds, expectedTexts, rectCount, matchOut);
  }
  Release(page);
  return 0;
}
