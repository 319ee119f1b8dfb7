// Opening and closing documents, and the record's heaps and catalog.
#pragma once

#include <atomic>

#include "pdflib/document/doc_record.h"

// Opens the document read from stream: the trailer chain, the cross-reference sections, the
// catalog and the top object of each catalog subtree. The progress item shows the reading of
// the sections; the cancel flag is polled (104). Every pointer argument but stream and
// documentOut may be null. On failure *documentOut is null and the caller still owns stream.
ErrorNumber DobDocOpen(SBStream stream, DobDoc* documentOut, UIWindow progressWindow,
                       int32_t progressItem, const std::atomic<int32_t>* cancelFlag);

// Disconnects a connected funnel and frees the document; the stream (and its file) is closed
// only when freeStream is 1. A failing flush of that last output is returned.
ErrorNumber DobDocClose(DobDoc document, int freeStream);

// Frees what the record owns (not the record itself). Returns the stream's close result.
ErrorNumber DobDocFreeRecord(DobDoc record, int freeStream);

// Loads the catalog entry keyText, when present, into a new heap of heapSize stored in
// *heapField.
ErrorNumber DobDocLoadCatalogEntry(const char* keyText, MMHeap* heapField, uint32_t heapSize,
                                   DobObject* catalog, SBStream stream, DobDoc document);

// The catalog object (normally a reference); 10005 when it is not a dictionary.
ErrorNumber DobDocGetCatalog(DobDoc document, DobObject** catalogOut);

// The Outlines and Pages heaps, created on first request.
ErrorNumber DobDocGetOutlinesHeap(DobDoc document, MMHeap* heapOut);
ErrorNumber DobDocGetPagesHeap(DobDoc document, MMHeap* heapOut);

// The address of the document's page cursor record.
ErrorNumber DobDocGetPageCache(DobDoc document, DSPageCache** cacheOut);

// Block sizes of the document's arenas.
constexpr uint32_t kDobDocLargeHeap = 100000;   // objects, trailer, catalog, pages
constexpr uint32_t kDobDocAcroFormHeap = 70000;
constexpr uint32_t kDobDocSubtreeHeap = 50000;  // Dests, Outlines, Threads, Names
constexpr uint32_t kDobDocInfoHeap = 10000;
