// Closing documents and the record's accessors: catalog, heaps on request, page cursor.
#include "pdflib/docstruct/named_dest_index.h"
#include "pdflib/docstruct/outline_plan.h"
#include "pdflib/docstruct/page_tree_cache.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/document/funnel.h"
#include "pdflib/document/written_internal.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"

namespace {

// Creates the heap held in the member that field points to on the first request and returns that
// same heap on later requests. This lets a document opened without that catalog subtree, or a new
// one, still get a heap. If creation reports success but leaves the member null, the result is
// kErrNoMemHeap.
ErrorNumber HeapOnRequest(DobDoc document, MMHeap DobDocRec::*field, uint32_t size,
                          MMHeap* heapOut) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  if (heapOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  if (document->*field == nullptr) {
    ErrorNumber err = MMCreateHeap(&(document->*field), size, SRC_LINE_FILE, 1);
    if (err != 0) return err;
  }
  if (document->*field == nullptr) return REPORT_ERROR(kErrNoMemHeap), kErrNoMemHeap;
  *heapOut = document->*field;
  return 0;
}

}  // namespace

// The funnel is disconnected before the record is freed, because freeing clears funnelTarget. The
// handle is freed even when freeing the record fails, so the document must not be used after this
// call whatever it returns.
ErrorNumber DobDocClose(DobDoc document, int freeStream) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  if (document->funnelTarget != nullptr) {
    DobDocDisconnectFunnel(document, document->funnelTarget);
  }
  ErrorNumber err = DobDocFreeRecord(document, freeStream);
  DobDocFreeHandle(document);
  return err;
}

ErrorNumber DobDocFreeRecord(DobDoc record, int freeStream) {
  if (DobDocIsInvalid(record)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  // The named destination index points into loaded objects, so it is dropped before the heaps
  // holding those objects are destroyed below.
  DSForgetNamedDestIndex(record);
  DSForgetOutlinePlan(record);
  DobDocForgetWritten(record);
  if (record->xref != nullptr) XRDestroyTable(record->xref);
  record->xref = nullptr;
  // Covers all ten heaps of the record. Heaps that were never created are null and skipped, so a
  // record left partly built by a failing open or new frees only what exists.
  MMHeap DobDocRec::*const heaps[] = {
      &DobDocRec::objectHeap,   &DobDocRec::trailerHeap, &DobDocRec::catalogHeap,
      &DobDocRec::destsHeap,    &DobDocRec::outlinesHeap, &DobDocRec::infoHeap,
      &DobDocRec::pagesHeap,    &DobDocRec::threadsHeap, &DobDocRec::acroFormHeap,
      &DobDocRec::namesHeap,
  };
  // Each member is nulled after its heap is destroyed, so a second call on the same record
  // destroys nothing twice.
  for (MMHeap DobDocRec::*heap : heaps) {
    if (record->*heap != nullptr) MMDestroyHeap(record->*heap);
    record->*heap = nullptr;
  }
  // The catalog pointer and the trailer are only reset, not freed, since what they held lived in
  // the heaps just destroyed.
  record->catalog = nullptr;
  DobSetNull(&record->trailer);
  DDFreeFunnel(record->funnel);
  record->funnel = nullptr;
  record->funnelTarget = nullptr;
  ErrorNumber result = 0;
  if (record->stream != nullptr) {
    // Any value other than 1 leaves the stream to the caller. The owner is cleared only while it
    // still names this record, so a stream already handed to another document keeps that owner.
    if (freeStream == 1) {
      // The last buffered output reaches the file here: its failure is the close's failure.
      result = SBCloseStream(record->stream);
    } else if (SBGetOwnerDoc(record->stream) == record) {
      SBSetOwnerDoc(record->stream, nullptr);
    }
    record->stream = nullptr;
  }
  DSReleasePageCache(&record->pageCache);
  return result;
}

ErrorNumber DobDocGetCatalog(DobDoc document, DobObject** catalogOut) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  if (catalogOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *catalogOut = document->catalog;
  // *catalogOut is filled before the type check, so the caller gets the object even alongside
  // kErrDictExpected.
  if (DobPeekType(document->catalog, document) != DobDict) {
    return REPORT_ERROR(kErrDictExpected), kErrDictExpected;
  }
  return 0;
}

ErrorNumber DobDocGetOutlinesHeap(DobDoc document, MMHeap* heapOut) {
  // Uses the same block size that opening uses for the Outlines subtree.
  return HeapOnRequest(document, &DobDocRec::outlinesHeap, kDobDocSubtreeHeap, heapOut);
}

ErrorNumber DobDocGetPagesHeap(DobDoc document, MMHeap* heapOut) {
  // Uses the large block size, as opening does for Pages.
  return HeapOnRequest(document, &DobDocRec::pagesHeap, kDobDocLargeHeap, heapOut);
}

// Returns the address of the cache embedded in the record, valid only until the document is
// closed.
ErrorNumber DobDocGetPageCache(DobDoc document, DSPageCache** cacheOut) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  if (cacheOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *cacheOut = &document->pageCache;
  return 0;
}
