// Text in rectangles: which text items of a parsed page lie in each coordinate-file rectangle,
// ordered into visual lines and joined, and the page-wide and line searches for a parameter.
#pragma once

#include "pdflib/coord/coord_rect.h"
#include "core/types.h"
#include "pdflib/docstruct/page_tree.h"

// Every text item counts as this high (7 points), whatever its font size.
constexpr Fixed kCPItemHeight = 0x70000;

// Kinds of the rectangles of CPGetTextInRects.
enum : int32_t {
  kCPRectAppend = 401,
  kCPRectReplace = 402,
  kCPRectCompare = 403,
};
// Size of one expected-text slot of CPGetTextInRects.
constexpr int32_t kCPExpectedTextSlot = 1000;

// Empties every record's foundText and found flag, parses page pageIndex (0-based) of document
// and fills the records for it; the page is released again. When the page cannot be read the
// records stay empty, as for a page without text.
ErrorNumber CPGatherCoordinateRectText(DobDoc document, int32_t pageIndex,
                                       CPCoordinateRect* records, int32_t count);
ErrorNumber CPClearCoordinateRectText(CPCoordinateRect* records, int32_t count);
// Fills foundText, foundLength and found of every record from the text items of context.
ErrorNumber CPFillCoordinateRectText(CPParseContext context, int32_t itemCount,
                                     CPCoordinateRect* records, int32_t count);
// The line test of 518, 541 and 542 on the record's foundText: 1 when the parameter occurs.
int CPFindTextAfterString(CPCoordinateRect* record);

// The library's older rectangle-text collector. rects holds 4 Fixed values per rectangle (left,
// top, right, bottom), kinds one 401/402/403 per rectangle, expectedTexts one
// kCPExpectedTextSlot-byte slot per rectangle.
ErrorNumber CPGetTextInRectsOfPage(DobDoc document, int32_t pageIndex, char* appendBuffer,
                                   int32_t appendSize, char* compareBuffer, int32_t compareSize,
                                   char* replaceBuffer, int32_t replaceSize, const Fixed* rects,
                                   const int32_t* kinds, const char* expectedTexts,
                                   int32_t rectCount, int32_t* matchOut);
ErrorNumber CPGetTextInRects(CPParseContext context, int32_t itemCount, char* appendBuffer,
                             int32_t appendSize, char* compareBuffer, int32_t compareSize,
                             char* replaceBuffer, int32_t replaceSize, const Fixed* rects,
                             const int32_t* kinds, const char* expectedTexts, int32_t rectCount,
                             int32_t* matchOut);
