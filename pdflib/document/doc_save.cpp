// The full save through the document's own stream: every loaded object in number order, the
// cross-reference table, and the document's trailer with its Size and Root brought up to date.
#include "pdflib/document/doc_save.h"

#include <vector>

#include "pdflib/document/doc_save_internal.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"
#include "pdflib/writer/object_writer.h"

namespace {

// Size becomes the table's entry count. Root is rewritten from document->catalog only when there
// is one; otherwise the existing Root stays. Both entries are put using the catalog heap.
ErrorNumber UpdateTrailer(DobDoc document, int32_t count) {
  SBAtom sizeAtom = 0;
  SBAtom rootAtom = 0;
  ErrorNumber err = SBAtomFromName(document->stream, &sizeAtom, "Size", SRC_LINE_FILE);
  if (err == 0) err = SBAtomFromName(document->stream, &rootAtom, "Root", SRC_LINE_FILE);
  if (err != 0) return err;
  DobObject size = DobNullValue();
  err = DobInitInt(&size, count);
  if (err == 0) {
    err = DobDictPut(&document->trailer, sizeAtom, size.type, size.value, document->catalogHeap,
                     document);
  }
  if (err == 0 && document->catalog != nullptr) {
    err = DobDictPut(&document->trailer, rootAtom, document->catalog->type,
                     document->catalog->value, document->catalogHeap, document);
  }
  return err;
}

}  // namespace

int DobDocIsEntryLoaded(const XREntry* entry) {
  return entry != nullptr && entry->loaded != nullptr ? 1 : 0;
}

// Objects are written in increasing number from 1 below the table count, at the numbers
// NextNumberToWrite yields. For each one, an object made elsewhere is written first; only when
// there is none is a loaded entry written, and unloaded entries are skipped. The offsets in placed
// reach WriteXRefTable.
ErrorNumber DobDocSave(DobDoc document) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  SBStream output = document->stream;
  ErrorNumber err = docsave::WriteHeader(output);
  const int32_t count = XRGetCount(document->xref);
  std::vector<int32_t> placed;  // offsets of the objects written from bytes made elsewhere
  for (int32_t n = docsave::NextNumberToWrite(document, 1); err == 0 && n < count;
       n = docsave::NextNumberToWrite(document, n + 1)) {
    bool written = false;
    err = docsave::WriteWrittenObject(output, document, n, &placed, &written);
    // An error also ends the loop here, because the loop condition tests err.
    if (err != 0 || written) continue;
    XREntry* entry = XRPeekEntryAddress(document->xref, static_cast<uint32_t>(n));
    if (!DobDocIsEntryLoaded(entry)) continue;
    err = docsave::WriteIndirectObject(output, document, static_cast<uint32_t>(n), entry);
  }
  int32_t xrefOffset = 0;
  if (err == 0) err = docsave::WriteXRefTable(output, document->xref, &xrefOffset, &placed);
  if (err == 0) err = SBWriteString(output, "trailer\r");
  // The trailer is brought up to date after the cross-reference table and right before it is
  // written.
  if (err == 0) err = UpdateTrailer(document, count);
  if (err == 0) err = DobWriteObject(output, &document->trailer, document);
  if (err == 0) err = docsave::WriteStartXRef(output, xrefOffset);
  return err;
}
