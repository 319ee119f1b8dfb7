// Opening a document from a stream: the trailer chain, the catalog and the top object of each
// catalog subtree, each in a heap of its own so that a long split can drop page objects alone.
#include "pdflib/document/doc_open.h"

#include "pdflib/docstruct/page_tree_cache.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"
#include "pdflib/xref/trailer.h"

namespace {

struct CatalogSubtree {
  const char* key;
  MMHeap DobDocRec::*heap;
  uint32_t heapSize;
};

// Order of loading, as the catalog's subtrees are read at open.
constexpr CatalogSubtree kSubtrees[] = {
    {"Dests", &DobDocRec::destsHeap, kDobDocSubtreeHeap},
    {"Outlines", &DobDocRec::outlinesHeap, kDobDocSubtreeHeap},
    {"Pages", &DobDocRec::pagesHeap, kDobDocLargeHeap},
    {"Threads", &DobDocRec::threadsHeap, kDobDocSubtreeHeap},
    {"AcroForm", &DobDocRec::acroFormHeap, kDobDocAcroFormHeap},
    {"Names", &DobDocRec::namesHeap, kDobDocSubtreeHeap},
};

ErrorNumber CreateHeap(MMHeap* heapField, uint32_t size) {
  return MMCreateHeap(heapField, size, SRC_LINE_FILE, 1);
}

// The trailer's /Root, loaded into the catalog heap; it must be a dictionary.
ErrorNumber LoadCatalog(DobDoc document) {
  SBAtom rootAtom = 0;
  DobObject* root = nullptr;
  ErrorNumber err = SBAtomFromName(document->stream, &rootAtom, "Root", SRC_LINE_FILE);
  if (err == 0) {
    err = DobDictGet(&document->trailer, rootAtom, &root, document->catalogHeap, document);
  }
  // Resolved with the heap it was loaded into: a free object gives no catalog at all.
  DobObject* resolved = nullptr;
  if (err == 0 && root != nullptr) {
    err = DobResolve(root, &resolved, document->catalogHeap, document);
  }
  if (err != 0 || resolved == nullptr || DobGetRawType(resolved) != DobDict) {
    return REPORT_ERROR(kErrBadRoot), kErrBadRoot;
  }
  document->catalog = root;
  return 0;
}

ErrorNumber ReadDocument(DobDoc document, SBStream stream, UIWindow progressWindow,
                         int32_t progressItem, const std::atomic<int32_t>* cancelFlag) {
  ErrorNumber err = CreateHeap(&document->objectHeap, kDobDocLargeHeap);
  if (err == 0) err = CreateHeap(&document->trailerHeap, kDobDocLargeHeap);
  if (err != 0) return err;
  DobDocSetStream(stream, document);
  err = OPReadTrailerChain(stream, document->trailerHeap, document->objectHeap, &document->xref,
                           &document->trailer, progressWindow, progressItem, cancelFlag);
  if (err == 0) err = CreateHeap(&document->catalogHeap, kDobDocLargeHeap);
  if (err == 0) err = CreateHeap(&document->infoHeap, kDobDocInfoHeap);
  if (err == 0) err = LoadCatalog(document);
  for (const CatalogSubtree& subtree : kSubtrees) {
    if (err != 0) break;
    err = DobDocLoadCatalogEntry(subtree.key, &(document->*subtree.heap), subtree.heapSize,
                                 document->catalog, stream, document);
  }
  if (err == 0) err = DSAllocPageCache(&document->pageCache);
  return err;
}

}  // namespace

ErrorNumber DobDocOpen(SBStream stream, DobDoc* documentOut, UIWindow progressWindow,
                       int32_t progressItem, const std::atomic<int32_t>* cancelFlag) {
  if (documentOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *documentOut = nullptr;
  if (SBIsBadStream(stream)) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  DobDoc document = DobDocAlloc();
  if (document == nullptr) return kErrNoMemSmall;
  ErrorNumber err = ReadDocument(document, stream, progressWindow, progressItem, cancelFlag);
  if (err != 0) {
    // The caller keeps the stream; it must not remember a document that no longer exists.
    DobDocFreeRecord(document, 0);
    DobDocFreeHandle(document);
    return err;
  }
  *documentOut = document;
  return 0;
}

ErrorNumber DobDocLoadCatalogEntry(const char* keyText, MMHeap* heapField, uint32_t heapSize,
                                   DobObject* catalog, SBStream stream, DobDoc document) {
  SBAtom key = 0;
  ErrorNumber err = SBAtomFromName(stream, &key, keyText, SRC_LINE_FILE);
  if (err != 0) return err;
  if (DobDictHasKey(catalog, key, nullptr, document) == 0) return 0;
  if (*heapField == nullptr) {
    err = CreateHeap(heapField, heapSize);
    if (err != 0) return err;
  }
  DobObject* value = nullptr;
  return DobDictGet(catalog, key, &value, *heapField, document);
}
