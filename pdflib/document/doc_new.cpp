// The empty document a fragment starts from: catalog 1, flat page tree 2, outline root 3 and
// the information dictionary 4 with fixed dates, so every fragment starts with the same bytes.
#include <cstring>

#include "pdflib/document/doc_open.h"
#include "pdflib/document/doc_save.h"
#include "pdflib/document/written_internal.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"

namespace {

// Its 23 characters, the terminator excluded, are the length passed to DobNewString in MakeInfo.
constexpr char kFixedDate[] = "D:19991223183848-05'00'";
// Growth step handed to DobNewArray for the page tree's /Kids.
constexpr int32_t kKidsGrowth = 30;

// Turns keyText into an atom of the document's stream, then stores the value's type and value
// under it in the given heap.
ErrorNumber PutByKeyName(DobDoc document, DobObject* dictionary, const char* keyText,
                         const DobObject& value, MMHeap heap) {
  SBAtom key = 0;
  ErrorNumber err = SBAtomFromName(document->stream, &key, keyText, SRC_LINE_FILE);
  if (err != 0) return err;
  return DobDictPut(dictionary, key, value.type, value.value, heap, document);
}

ErrorNumber PutInt(DobDoc document, DobObject* dictionary, const char* keyText, int32_t value,
                   MMHeap heap) {
  DobObject number = DobNullValue();
  ErrorNumber err = DobInitInt(&number, value);
  if (err != 0) return err;
  return PutByKeyName(document, dictionary, keyText, number, heap);
}

// Only these five heaps exist in a new document; the Pages heap and the others are created on
// request. On failure, heaps already made stay in the record for DobDocFreeRecord to destroy.
ErrorNumber CreateHeaps(DobDoc document) {
  struct {
    MMHeap* field;
    uint32_t size;
  } const heaps[] = {
      {&document->objectHeap, kDobDocLargeHeap},   {&document->trailerHeap, kDobDocLargeHeap},
      {&document->catalogHeap, kDobDocLargeHeap},  {&document->outlinesHeap, kDobDocSubtreeHeap},
      {&document->infoHeap, kDobDocInfoHeap},
  };
  for (const auto& heap : heaps) {
    ErrorNumber err = MMCreateHeap(heap.field, heap.size, SRC_LINE_FILE, 1);
    if (err != 0) return err;
  }
  return 0;
}

// Entry 0 heads the free list and is never an object.
ErrorNumber CreateTable(DobDoc document) {
  ErrorNumber err = XRCreateTable(&document->xref, 0);
  if (err != 0) return err;
  // The zeroed entry is stored as entry 0, so the table starts with the head of the free list and
  // no object.
  XREntry entry;
  std::memset(&entry, 0, sizeof entry);
  return XRSetEntry(document->xref, 0, &entry);
}

// Object 1, the catalog: its reference lives in the catalog heap.
ErrorNumber MakeCatalog(DobDoc document, DobObject** catalogOut) {
  void* memory = nullptr;
  // The catalog object itself is allocated in the catalog heap so that document->catalog can point
  // at it after this function returns. It is freed with that heap.
  ErrorNumber err = MMAllocateBlockInHeap(document->catalogHeap, sizeof(DobObject), &memory);
  if (err != 0) return err;
  auto* catalog = static_cast<DobObject*>(memory);
  err = DobNewDict(catalog, 5, 1, document->catalogHeap, document);
  if (err != 0) return err;
  // Checks the result of DobNewDict before anything is put into it.
  if (DobPeekType(catalog, document) != DobDict) return REPORT_ERROR(kErrBadRoot), kErrBadRoot;
  *catalogOut = catalog;
  return DobDictPutNameByKeyName("Type", "Catalog", catalog, 0, document->catalogHeap, document);
}

// Object 2, the page tree root; pages are appended to its /Kids.
ErrorNumber MakePageTree(DobDoc document, DobObject* catalog) {
  // The page tree and its /Kids array are built in the trailer heap; only the /Pages entry of the
  // catalog goes into the catalog heap.
  MMHeap heap = document->trailerHeap;
  DobObject pages = DobNullValue();
  DobObject kids = DobNullValue();
  ErrorNumber err = DobNewDict(&pages, 3, 1, heap, document);
  if (err == 0) err = DobDictPutNameByKeyName("Type", "Pages", &pages, 0, heap, document);
  if (err == 0) err = PutInt(document, &pages, "Count", 0, heap);
  if (err == 0) err = DobNewArray(&kids, 0, kKidsGrowth, 0, heap, document);
  if (err == 0) err = PutByKeyName(document, &pages, "Kids", kids, heap);
  if (err == 0) err = PutByKeyName(document, catalog, "Pages", pages, document->catalogHeap);
  return err;
}

// Object 3, the outline root.
ErrorNumber MakeOutlines(DobDoc document, DobObject* catalog) {
  MMHeap heap = document->outlinesHeap;
  DobObject outlines = DobNullValue();
  ErrorNumber err = DobNewDict(&outlines, 3, 1, heap, document);
  if (err == 0) err = DobDictPutNameByKeyName("Type", "Outlines", &outlines, 0, heap, document);
  if (err == 0) err = PutInt(document, &outlines, "Count", 0, heap);
  if (err == 0) err = PutByKeyName(document, catalog, "Outlines", outlines, document->catalogHeap);
  return err;
}

// Object 4, the information dictionary.
ErrorNumber MakeInfo(DobDoc document, DobObject* infoOut) {
  MMHeap heap = document->infoHeap;
  ErrorNumber err = DobNewDict(infoOut, 3, 1, heap, document);
  // Both keys get the same fixed date, each as a string object of its own.
  for (const char* key : {"ModDate", "CreationDate"}) {
    DobObject date = DobNullValue();
    if (err == 0) err = DobNewString(&date, kFixedDate, 23, 0, heap, document);
    if (err == 0) err = PutByKeyName(document, infoOut, key, date, heap);
  }
  return err;
}

// The heaps come first because everything after allocates from them, and the table comes before
// any object. /Size 0 is only a placeholder: DobDocSave's UpdateTrailer rewrites Size and Root.
// document->catalog is set only after every step succeeds, so a failure leaves it null.
ErrorNumber Build(DobDoc document) {
  ErrorNumber err = CreateHeaps(document);
  if (err == 0) err = CreateTable(document);
  if (err == 0) err = DobInitDict(&document->trailer, 5, document->trailerHeap, document);
  DobObject* catalog = nullptr;
  DobObject info = DobNullValue();
  if (err == 0) err = MakeCatalog(document, &catalog);
  if (err == 0) err = MakePageTree(document, catalog);
  if (err == 0) err = MakeOutlines(document, catalog);
  if (err == 0) err = MakeInfo(document, &info);
  if (err == 0) err = PutInt(document, &document->trailer, "Size", 0, document->trailerHeap);
  if (err == 0) err = PutByKeyName(document, &document->trailer, "Info", info, document->infoHeap);
  if (err == 0) {
    err = PutByKeyName(document, &document->trailer, "Root", *catalog, document->catalogHeap);
  }
  if (err == 0) document->catalog = catalog;
  return err;
}

}  // namespace

// The stream is created and attached before Build, since every atom Build makes comes from
// document->stream. If the stream fails, only the handle is freed; a later failure frees the
// record with freeStream 1, which also closes the stream, and then the handle.
ErrorNumber DobDocNew(DobDoc* documentOut) {
  if (documentOut == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  *documentOut = nullptr;
  DobDoc document = DobDocAlloc();
  if (document == nullptr) return kErrNoMemSmall;
  SBStream stream = nullptr;
  ErrorNumber err = SBCreateOutputStream(&stream);
  if (err != 0) {
    DobDocFreeHandle(document);
    return err;
  }
  DobDocSetStream(stream, document);
  err = Build(document);
  // Link notes are started only after a successful build; a false result is treated as out of
  // memory.
  if (err == 0 && !DobDocStartLinkNotes(document)) {
    REPORT_ERROR(kErrNoMem);
    err = kErrNoMem;
  }
  if (err != 0) {
    DobDocFreeRecord(document, 1);
    DobDocFreeHandle(document);
    return err;
  }
  *documentOut = document;
  return 0;
}

// For a new document this attaches the file to its output stream, where DobDocSave writes.
ErrorNumber DobDocSetOutputFile(PFFile file, DobDoc document) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  return SBAttachFile(file, document->stream);
}
