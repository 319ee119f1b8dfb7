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

ErrorNumber OPScanStreamLength(SBStream stream, int64_t dataOffset, int64_t* lengthOut) {
  ErrorNumber error = SBSeek(stream, dataOffset, 1);
  if (error != 0) return error;
  // The chunk keeps the last bytes of the one before, so that a keyword across two reads is
  // found, and the line end before it can be seen.
  constexpr int32_t kKeep = kEndStreamLength + 2;
  std::string buffer;
  int64_t bufferStart = dataOffset;
  int64_t scanned = 0;
  std::string chunk(kScanChunk, '\0');
  while (scanned < kOPMaxStreamScan) {
    int32_t got = 0;
    error = XRReadBytes(stream, chunk.data(), kScanChunk, &got);
    if (error == kErrEofBeforeData) return kErrUnsuccessful;
    if (error != 0) return error;
    buffer.append(chunk.data(), static_cast<size_t>(got));
    scanned += got;
    const size_t found = buffer.find(kEndStream);
    if (found != std::string::npos) {
      int64_t end = bufferStart + static_cast<int64_t>(found);
      // The line end before "endstream" belongs to the keyword, not to the data.
      size_t before = found;
      if (before > 0 && bufferStart + static_cast<int64_t>(before) > dataOffset &&
          buffer[before - 1] == '\n') {
        --before;
        --end;
      }
      if (before > 0 && bufferStart + static_cast<int64_t>(before) > dataOffset &&
          buffer[before - 1] == '\r') {
        --end;
      }
      *lengthOut = end - dataOffset;
      return 0;
    }
    if (got < kScanChunk) return kErrUnsuccessful;
    if (buffer.size() > static_cast<size_t>(kKeep)) {
      const size_t drop = buffer.size() - kKeep;
      buffer.erase(0, drop);
      bufferStart += static_cast<int64_t>(drop);
    }
  }
  return kErrUnsuccessful;
}
