/*
 * Allocates and frees the document record, and reads or sets its stream and cross-reference table.
 * Only a null handle counts as invalid; the accessors then report an error and return null or
 * kErrDocNull. Setting the stream also makes the record the stream's owner.
 */
#include "pdflib/document/doc_record.h"

#include "pdflib/errors/report.h"
#include "pdflib/stream/sb.h"

DobDoc DobDocAlloc() {
  return static_cast<DobDoc>(MMNewSmall(sizeof(DobDocRec), 1, SRC_LINE_FILE));
}

void DobDocFreeHandle(DobDoc document) {
  if (document == nullptr) {
    REPORT_WARNING(kErrFreeNullDoc);
    return;
  }
  MMFreeSmall(document);
}

int DobDocIsInvalid(DobDoc document) { return document == nullptr ? 1 : 0; }

SBStream DobDocGetStream(DobDoc document) {
  if (DobDocIsInvalid(document)) {
    REPORT_ERROR(kErrDocNull);
    return nullptr;
  }
  return document->stream;
}

XRTable DobDocGetXRefTable(DobDoc document) {
  if (DobDocIsInvalid(document)) {
    REPORT_ERROR(kErrDocNull);
    return nullptr;
  }
  return document->xref;
}

ErrorNumber DobDocSetStream(SBStream stream, DobDoc document) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  document->stream = stream;
  SBSetOwnerDoc(stream, document);
  return 0;
}
