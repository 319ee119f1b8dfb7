// Pieces of the object writer shared between its source files.
#pragma once

#include <cstring>
#include <string_view>

#include "pdflib/document/doc_record.h"
#include "pdflib/object/dob_object.h"
#include "pdflib/stream/sb_fast.h"

namespace dobwriter {

// Size of one transfer of stream data from the source file to the output.
constexpr int32_t kStreamChunk = 20000;
constexpr size_t kStreamBufferSize = 20010;

inline ErrorNumber Put(SBStream output, std::string_view text) {
  return SBWriteFast(output, text.data(), static_cast<int32_t>(text.size()));
}

// The stream that holds the document's names, or null for the output's own table.
inline SBStream AtomStreamOf(DobDoc document) {
  return document != nullptr ? document->stream : nullptr;
}

// Room for the text of any Fixed with four or five decimals ("-32768.00000").
constexpr int32_t kFixedTextSize = 16;
// Writes value / 65536 with four decimals, rounded to nearest with ties to even, as printing the
// exact double would, when the library reads that text back as the same value; otherwise with
// the five decimals nearest to the value that it reads back as the value (1/2048 is 0.00049, not
// 0.0005). Returns the length. Integer arithmetic: the writer prints many reals, and the
// floating-point formatting was a large part of a split's time.
int32_t FormatFixed(Fixed value, char* text);

// Writes the stream object's data part: "\rstream\r\n", exactly Length bytes, "endstream".
ErrorNumber WriteStreamData(SBStream output, const DobObject* stream, DobDoc document);

}  // namespace dobwriter
