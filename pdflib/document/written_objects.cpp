// Attaching objects written from bytes made elsewhere to a document.
#include "pdflib/document/written_objects.h"

#include <new>
#include <utility>

#include "pdflib/document/doc_open.h"
#include "pdflib/document/written_internal.h"
#include "pdflib/errors/report.h"

ErrorNumber DobDocSetWrittenObjects(DobDoc document, uint32_t first,
                                    std::shared_ptr<const DobWrittenObjects> objects) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  // Detaching comes first, so a call that then fails or passes null leaves nothing attached; it
  // also deletes any link notes, which must be started again.
  DobDocForgetWritten(document);
  if (objects == nullptr) return 0;
  // A first number of 0 or a negative count is refused after the old range has already been
  // dropped.
  if (first == 0 || objects->Count() < 0) return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  document->written = new (std::nothrow) DobWrittenRange{first, std::move(objects)};
  // If allocation fails, written is null, so nothing stays attached.
  if (document->written == nullptr) return REPORT_ERROR(kErrNoMem), kErrNoMem;
  return 0;
}

std::shared_ptr<const DobWrittenObjects> DobDocGetWrittenObjects(DobDoc document,
                                                                 uint32_t* firstOut) {
  // Returns null when nothing is attached, and *firstOut is then left untouched.
  if (DobDocIsInvalid(document) || document->written == nullptr) return nullptr;
  if (firstOut != nullptr) *firstOut = document->written->first;
  return document->written->objects;
}

ErrorNumber DobDocMakeRoomForWritten(DobDoc document, int32_t count, uint32_t* firstOut) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  if (count < 0 || firstOut == nullptr) return REPORT_WARNING(kErrBadParameter), kErrBadParameter;
  // The new numbers begin at the table's current count: with 50 entries and count 10, the table
  // grows to 60 and *firstOut becomes 50.
  const int32_t first = XRGetCount(document->xref);
  // Comparing count with kXRMaxObjects - first keeps first + count from overflowing int32_t.
  if (first <= 0 || count > kXRMaxObjects - first) {
    return REPORT_ERROR(kErrXRefInternal), kErrXRefInternal;
  }
  const ErrorNumber err = XRGrowTable(document->xref, first + count);
  // *firstOut is written only when the table grew.
  if (err == 0) *firstOut = static_cast<uint32_t>(first);
  return err;
}

void DobDocForgetWritten(DobDoc document) {
  // Both pointers are reset after deletion, so repeated calls do nothing more.
  if (document == nullptr) return;
  delete document->written;
  document->written = nullptr;
  delete document->linkNotes;
  document->linkNotes = nullptr;
}

bool DobDocStartLinkNotes(DobDoc document) {
  if (DobDocIsInvalid(document)) return false;
  // Repeated calls keep the existing notes; the result is false only when allocation fails.
  if (document->linkNotes == nullptr) document->linkNotes = new (std::nothrow) DobLinkNotes;
  return document->linkNotes != nullptr;
}

void DobDocNoteLinkAnnot(DobDoc document, uint32_t number) {
  if (DobDocIsInvalid(document) || document->linkNotes == nullptr) return;
  DobLinkNotes& notes = *document->linkNotes;
  // Once the list is marked incomplete it takes no more numbers for as long as these notes exist.
  if (!notes.complete) return;
  try {
    notes.annots.push_back(number);
  } catch (const std::bad_alloc&) {
    notes.complete = false;  // the update walks the pages instead
  }
}

bool DobDocNotedLinkAnnots(DobDoc document, std::vector<uint32_t>* out) {
  // out is not checked for null, so callers must always pass a vector.
  if (DobDocIsInvalid(document) || document->linkNotes == nullptr ||
      !document->linkNotes->complete) {
    return false;
  }
  try {
    *out = document->linkNotes->annots;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
