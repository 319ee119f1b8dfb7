// The record of a document's objects written from bytes made elsewhere. Internal to the
// document module.
#pragma once

#include <memory>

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

// Drops what DobDocSetWrittenObjects attached.
void DobDocForgetWritten(DobDoc document);
