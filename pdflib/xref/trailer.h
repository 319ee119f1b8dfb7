// The chain of cross-reference sections and trailers that a document open reads.
#pragma once

#include <atomic>

#include "pdflib/xref/xref.h"

// Longest chain of sections followed through /Prev; a longer chain ends there.
constexpr int32_t kXRMaxSections = 1000;

// Finds the newest section, parses its trailer into trailerHeap, creates the table from /Size
// and reads that section and every older one along /Prev (newest entries win). A /Prev that
// leads back to a section already read ends the chain. Objects the trailers hold are looked up
// with objectHeap. On success tableOut owns the table and trailerOut holds the newest trailer;
// on failure tableOut is null. A trailer with /Encrypt is refused with 103; a set cancel flag
// gives 104. A trailer with /XRefStm (a hybrid file) is read like any other, and one text
// warning says that the objects only its cross-reference stream lists are not read.
ErrorNumber OPReadTrailerChain(SBStream stream, MMHeap trailerHeap, MMHeap objectHeap,
                               XRTable* tableOut, DobObject* trailerOut, UIWindow progressWindow,
                               int32_t progressItem, const std::atomic<int32_t>* cancelFlag);
