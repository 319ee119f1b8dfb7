// The object writer: one DobObject as PDF syntax on an output stream. Its byte format is what
// every file the library writes contains.
#pragma once

#include <string>

#include "pdflib/file/pf.h"
#include "pdflib/object/dob_object.h"

// Writes the object's PDF form. A reference is written as a reference, never resolved; names are
// taken from the atom table of the document's stream. Stream data is copied from its source
// file in chunks of at most 20000 bytes. The first failing write ends the call with its number.
ErrorNumber DobWriteObject(SBStream output, const DobObject* object, DobDoc document);

// Writes "/" and the whole name of atom, escaping every byte that is not a regular character
// (and '#') as "#XX". atomStream holds the atom; a bad one means the output's own table.
ErrorNumber DobWriteName(SBStream output, SBAtom atom, SBStream atomStream);

// Writes the references DobWriteObjectRefs meets, in their place.
class DobRefWriter {
 public:
  virtual ~DobRefWriter() = default;
  virtual ErrorNumber WriteRef(SBStream output, uint32_t number) = 0;
};
// DobWriteObject, every reference written by refs instead of as "n 0 R": for bytes made once
// and written again with other object numbers.
ErrorNumber DobWriteObjectRefs(SBStream output, const DobObject* object, DobDoc document,
                               DobRefWriter* refs);

// Appends bytes as DobWriteObject writes a literal string: "(", the bytes with "(", ")", "\\"
// and CR escaped, ")".
void DobAppendLiteralString(std::string* out, const void* bytes, size_t length);
