// Copying navigation values (actions, destinations, viewer settings) from a source document
// into a fragment so that no reference carries a source object number into the fragment, except
// where a destination names its page: that one is rewritten later through the page link map.
#pragma once

#include "core/types.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// What a reference to a page becomes when it stands at element 0 of an array (a destination's
// page). Anywhere else a reference to a page or page-tree node becomes null: the fragment's
// pages are new objects, and copying a page would drag the source's whole page tree along.
enum DSNavPageRefs : uint32_t {
  kDSNavKeepPageRefs = 0,   // stays, with the source's number, for the navigation update
  kDSNavPageRefsToFirst = 1 // the integer 0: the fragment's own first page
};

// Copies sourceValue into the destination. Direct values stay direct (an indirect scalar becomes
// a direct copy); a referenced dictionary, array or stream becomes a new indirect object of the
// destination, copied once per call, so shared and looping objects end. Streams keep their data
// where it is. Input nested deeper than kDobCopyMaxDepth or larger than kDobCopyMaxValues gives
// 702. A reference that cannot be resolved is copied as null.
ErrorNumber DSCopyNavValue(const DobObject* sourceValue, DobObject* copyOut, MMHeap sourceHeap,
                           MMHeap destinationHeap, DobDoc source, DobDoc destination,
                           uint32_t pageRefs);

// A destination array as a new direct array: element 0 stays as it is when it is a reference
// (the source page, not followed), every other element goes through DSCopyNavValue. 10006 when
// sourceArray is not an array.
ErrorNumber DSCopyNavDestination(const DobObject* sourceArray, DobObject* copyOut,
                                 MMHeap sourceHeap, MMHeap destinationHeap, DobDoc source,
                                 DobDoc destination);
