// Page append: copying a run of pages of a source document to the end of a destination made
// by DobDocNew, with their inherited boxes and rotation, contents, resources (through the
// funnel) and, in link mode, their link annotations.
#pragma once

#include "pdflib/actions/page_link_map.h"
#include "core/types.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// The only insert position accepted: after the pages already there.
constexpr int32_t kDSAppendAtEnd = -2;

// Link modes.
enum : uint32_t {
  kDSLinksNone = 0,     // no annotations, nothing recorded
  kDSLinksAndMap = 1,   // link annotations copied, every page recorded in the page link map
};

// Appends source pages firstPage .. firstPage + pageCount - 1 to destination. Progress texts go
// to the dialog's page and status items (nothing is shown for a null dialog). reserved is
// ignored. Any non-zero linkMode copies link annotations; kDSLinksAndMap also records the pages
// in map.
ErrorNumber DSAppendPages(DobDoc destination, int32_t position, DobDoc source, int32_t firstPage,
                          int32_t pageCount, UIWindow dialog, int32_t pageItem,
                          int32_t statusItem, uint32_t reserved, uint32_t linkMode,
                          DAPageLinkMap* map);

// A new indirect page dictionary in the destination's Pages heap: /Type, /Parent, /Rotate,
// /MediaBox and /CropBox (boxes written [left bottom right top]).
ErrorNumber DSNewPageDict(DobObject* pageOut, DobDoc destination, int32_t rotation,
                          Fixed mediaLeft, Fixed mediaTop, Fixed mediaRight, Fixed mediaBottom,
                          Fixed cropLeft, Fixed cropTop, Fixed cropRight, Fixed cropBottom);

// The deep copy of a page's resources through the funnel.
ErrorNumber DSCopyPageResources(const DobObject* resources, DobObject* copyOut,
                                MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                                DobDoc destination);

// Link mode: gives newPage an /Annots array as long as the source page's, holding copies of the
// link annotations and empty dictionaries for every other annotation.
ErrorNumber DSCopyAnnots(dsPage sourcePage, DobObject* newPage, MMHeap sourceHeap,
                         MMHeap destinationHeap, DobDoc source, DobDoc destination);
// Fills one element of the new /Annots array from a source annotation.
ErrorNumber DSCopyLinkAnnot(const DobObject* sourceAnnot, DobObject* destinationElement,
                            MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                            DobDoc destination);
// The link's /A and /Dest as the new annotation's action chain.
ErrorNumber DSCopyLinkAction(const DobObject* sourceAnnot, DobObject* destinationAnnot,
                             DobDoc source, DobDoc destination);
