// Pieces of the file layout shared by the two saves. Internal to the document module.
#pragma once

#include <vector>

#include "pdflib/document/doc_record.h"

namespace docsave {

// "%PDF-1.3" CR, then a comment of four bytes above 127 and CR LF.
ErrorNumber WriteHeader(SBStream output);
// Writes entry n, which must be loaded, as "n 0 obj" ... "endobj" and stores its offset.
ErrorNumber WriteIndirectObject(SBStream output, DobDoc document, uint32_t number,
                                XREntry* entry);
// The next number from number on that a save writes: one whose entry is stored, or one of the
// objects written from bytes made elsewhere (DobDocSetWrittenObjects); the count when none is.
int32_t NextNumberToWrite(DobDoc document, int32_t number);
// Writes number as "n 0 obj" ... "endobj" through the document's written objects when they
// hold it, placing its offset in (*placedOffsets)[number] (made, -1 everywhere, when empty);
// *writtenOut tells whether they held it.
ErrorNumber WriteWrittenObject(SBStream output, DobDoc document, int32_t number,
                               std::vector<int32_t>* placedOffsets, bool* writtenOut);
// Writes object number from bytes (length of them), as the input holds it from where it begins
// to where the next object begins, when they are laid out as WriteIndirectObject lays them out;
// *copiedOut tells whether they were, *offsetOut where they went.
ErrorNumber CopyObjectAsWritten(const unsigned char* bytes, int64_t length, SBStream output,
                                uint32_t number, int32_t* offsetOut, bool* copiedOut);
// Writes the cross-reference table at the stream position, handed back in xrefOffsetOut.
// placedOffsets (may be null or empty), by object number: where an object copied as it stood,
// or written from bytes made elsewhere, went; -1 for any other.
ErrorNumber WriteXRefTable(SBStream output, XRTable table, int32_t* xrefOffsetOut,
                           const std::vector<int32_t>* placedOffsets = nullptr);
// CR "startxref" CR, the offset, CR, "%%EOF" CR.
ErrorNumber WriteStartXRef(SBStream output, int32_t xrefOffset);
// Writes the decimal digits of value.
ErrorNumber WriteNumber(SBStream output, int64_t value);

}  // namespace docsave
