// Where a stream's data ends: checked against its /Length, or found by a bounded search for
// "endstream" when the /Length is missing or wrong, so that a page is never written without
// its content.
#include <cstring>
#include <string>

#include "core/error_numbers.h"
#include "pdflib/parser/parse_internal.h"
#include "pdflib/stream/sb.h"
#include "pdflib/util/util.h"
#include "pdflib/xref/xref_read.h"

namespace {

constexpr char kEndStream[] = "endstream";
constexpr int32_t kEndStreamLength = 9;
// Line ends and blanks allowed between the data and "endstream".
constexpr int32_t kMaxGapBeforeEnd = 32;
constexpr int32_t kScanChunk = 64 * 1024;

}  // namespace

bool OPStreamLengthFits(SBStream stream, int64_t dataOffset, int64_t length) {
  if (length < 0 || SBSeek(stream, dataOffset + length, 1) != 0) return false;
  char after[kMaxGapBeforeEnd + kEndStreamLength];
  int32_t got = 0;
  if (XRReadBytes(stream, after, static_cast<int32_t>(sizeof after), &got) != 0) return false;
  int32_t i = 0;
  while (i < got && i < kMaxGapBeforeEnd && IsWhiteSpaceChar(static_cast<unsigned char>(after[i])))
    ++i;
  return got - i >= kEndStreamLength && std::memcmp(after + i, kEndStream, kEndStreamLength) == 0;
}

namespace {

// Where the first "endstream" at or after from starts: -1 when there is none up to the end of
// the file; 102 when none lies within kOPMaxStreamScan bytes. Answers are remembered with the
// stream, so searches from inside a span already searched read nothing.
ErrorNumber FindEndStream(SBStream stream, int64_t from, int64_t* foundOut) {
  if (SBRecallSearch(stream, kEndStream, from, foundOut)) return 0;
  ErrorNumber error = SBSeek(stream, from, 1);
  if (error != 0) return error;
  // The kept tail of the previous chunk finds a keyword across two reads.
  constexpr size_t kKeep = kEndStreamLength - 1;
  std::string buffer;
  int64_t bufferStart = from;
  std::string chunk(kScanChunk, '\0');
  while (bufferStart - from < kOPMaxStreamScan) {
    int32_t got = 0;
    error = XRReadBytes(stream, chunk.data(), kScanChunk, &got);
    if (error != 0 && error != kErrEofBeforeData) return error;
    buffer.append(chunk.data(), static_cast<size_t>(error == 0 ? got : 0));
    const size_t at = buffer.find(kEndStream);
    if (at != std::string::npos) {
      *foundOut = bufferStart + static_cast<int64_t>(at);
      SBNoteSearch(stream, kEndStream, from, *foundOut);
      return 0;
    }
    if (error != 0 || got < kScanChunk) {
      *foundOut = -1;
      SBNoteSearch(stream, kEndStream, from, -1);
      return 0;
    }
    if (buffer.size() > kKeep) {
      const size_t drop = buffer.size() - kKeep;
      buffer.erase(0, drop);
      bufferStart += static_cast<int64_t>(drop);
    }
  }
  return kErrUnsuccessful;
}

}  // namespace

ErrorNumber OPScanStreamLength(SBStream stream, int64_t dataOffset, int64_t* lengthOut) {
  int64_t end = -1;
  ErrorNumber error = FindEndStream(stream, dataOffset, &end);
  if (error != 0) return error;
  if (end < 0) return kErrUnsuccessful;
  // The line end before "endstream" belongs to the keyword, not to the data.
  const int64_t before = end - dataOffset >= 2 ? 2 : end - dataOffset;
  if (before > 0) {
    char tail[2] = {};
    int32_t got = 0;
    if ((error = SBSeek(stream, end - before, 1)) != 0) return error;
    if ((error = XRReadBytes(stream, tail, static_cast<int32_t>(before), &got)) != 0) return error;
    int64_t last = got - 1;
    if (last >= 0 && tail[last] == '\n') {
      --end;
      --last;
    }
    if (last >= 0 && tail[last] == '\r') --end;
  }
  *lengthOut = end - dataOffset;
  return 0;
}
