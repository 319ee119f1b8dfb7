// Pieces of the object writer shared between its source files.
#pragma once

#include <cstring>
#include <string_view>

#include "pdflib/document/doc_record.h"
#include "pdflib/object/dob_object.h"
#include "pdflib/stream/sb.h"

namespace dobwriter {

// Size of one transfer of stream data from the source file to the output.
constexpr int32_t kStreamChunk = 20000;
constexpr size_t kStreamBufferSize = 20010;

inline ErrorNumber Put(SBStream output, std::string_view text) {
  return SBWrite(output, text.data(), static_cast<int32_t>(text.size()));
}

// The stream that holds the document's names, or null for the output's own table.
inline SBStream AtomStreamOf(DobDoc document) {
  return document != nullptr ? document->stream : nullptr;
}

// Writes the stream object's data part: "\rstream\r\n", exactly Length bytes, "endstream".
ErrorNumber WriteStreamData(SBStream output, const DobObject* stream, DobDoc document);

}  // namespace dobwriter
