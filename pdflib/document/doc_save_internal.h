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
// Copies object number as the input holds it, from offset from up to to (where the next
// object begins), when those bytes are laid out as WriteIndirectObject lays them out;
// *copiedOut tells whether it was, *offsetOut where it went. Reading or writing may fail after
// part of it is written.
ErrorNumber CopyObjectAsWritten(SBStream input, SBStream output, uint32_t number, int64_t from,
                                int64_t to, int32_t* offsetOut, bool* copiedOut);
// Writes the cross-reference table at the stream position, handed back in xrefOffsetOut.
// copiedOffsets (may be null), by object number: where an object copied as it stood went, -1
// for one that was not.
ErrorNumber WriteXRefTable(SBStream output, XRTable table, int32_t* xrefOffsetOut,
                           const std::vector<int32_t>* copiedOffsets = nullptr);
// CR "startxref" CR, the offset, CR, "%%EOF" CR.
ErrorNumber WriteStartXRef(SBStream output, int32_t xrefOffset);
// Writes the decimal digits of value.
ErrorNumber WriteNumber(SBStream output, int64_t value);

}  // namespace docsave
