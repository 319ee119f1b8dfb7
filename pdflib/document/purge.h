// Heap purge: a long split releases what it loaded of the source by destroying the source's
// Pages and object heaps and making them anew; every object that lived there is parsed again
// from the file when it is next resolved.
#pragma once

#include "core/types.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"

// Block size of the heaps made anew.
constexpr uint32_t kDobDocPurgeHeapSize = 100000;

// Purges both heaps and clears the page cursor, which points into the Pages heap (where the
// last page was found stays known as kid positions, so the next page is found without loading
// the pages before it again). Progress texts go to the window's items (nothing is shown without
// a window): "Killing pages heap" and "Instantiating pages heap" in the status item, the share
// of the cross-reference table done ("%ld%%") in the percent item every 100 entries, and both
// emptied at the end. No pointer taken from the document's Pages or object heap before the call
// may be used after it.
ErrorNumber DobDocPurgeHeaps(DobDoc document, UIWindow progressWindow, int32_t percentItem,
                             int32_t statusItem);
// The Pages heap alone (with the page cursor), without progress.
ErrorNumber DobDocPurgePagesHeap(DobDoc document);
// The object heap alone, without progress; the page cursor is kept.
ErrorNumber DobDocPurgeObjectHeap(DobDoc document);

// A heap of the caller's that objects of the document were loaded into: every entry loaded
// there forgets its object (as a purge makes them), then the heap is destroyed.
void DobDocDropHeap(DobDoc document, MMHeap heap);
