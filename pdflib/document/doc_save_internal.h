// Pieces of the file layout shared by the two saves. Internal to the document module.
#pragma once

#include "pdflib/document/doc_record.h"

namespace docsave {

// "%PDF-1.3" CR, then a comment of four bytes above 127 and CR LF.
ErrorNumber WriteHeader(SBStream output);
// Writes entry n, which must be loaded, as "n 0 obj" ... "endobj" and stores its offset.
ErrorNumber WriteIndirectObject(SBStream output, DobDoc document, uint32_t number,
                                XREntry* entry);
// Writes the cross-reference table at the stream position, handed back in xrefOffsetOut.
ErrorNumber WriteXRefTable(SBStream output, XRTable table, int32_t* xrefOffsetOut);
// CR "startxref" CR, the offset, CR, "%%EOF" CR.
ErrorNumber WriteStartXRef(SBStream output, int32_t xrefOffset);
// Writes the decimal digits of value.
ErrorNumber WriteNumber(SBStream output, int64_t value);

}  // namespace docsave
