// The record of a document's objects written from bytes made elsewhere. Internal to the
// document module.
#pragma once

#include <memory>
#include <vector>

#include "pdflib/document/doc_record.h"
#include "pdflib/document/written_objects.h"

struct DobWrittenRange {
  uint32_t first;
  std::shared_ptr<const DobWrittenObjects> objects;

  bool Holds(int32_t number) const {
    return number >= static_cast<int64_t>(first) &&
           number - static_cast<int64_t>(first) < objects->Count();
  }
};

// The link annotations a new document noted (DobDocNoteLinkAnnot).
struct DobLinkNotes {
  std::vector<uint32_t> annots;
  bool complete = true;  // false once a note could not be kept (no memory)
};

// Drops what DobDocSetWrittenObjects attached, and the link notes.
void DobDocForgetWritten(DobDoc document);
// Starts noting links (a new document). false without the room: the document notes none.
bool DobDocStartLinkNotes(DobDoc document);
