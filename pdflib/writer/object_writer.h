// The object writer: one DobObject as PDF syntax on an output stream. Its byte format is what
// every file the library writes contains.
#pragma once

#include "pdflib/file/pf.h"
#include "pdflib/object/dob_object.h"

// Writes the object's PDF form. A reference is written as a reference, never resolved; names are
// taken from the atom table of the document's stream. Stream data is copied from its source
// file in chunks of at most 20000 bytes. The first failing write ends the call with its number.
ErrorNumber DobWriteObject(SBStream output, const DobObject* object, DobDoc document);

// Writes "/" and the whole name of atom, escaping every byte that is not a regular character
// (and '#') as "#XX". atomStream holds the atom; a bad one means the output's own table.
ErrorNumber DobWriteName(SBStream output, SBAtom atom, SBStream atomStream);
