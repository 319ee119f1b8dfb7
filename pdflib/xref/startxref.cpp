// Finding the newest cross-reference section: the offset after the last "startxref".
#include <algorithm>
#include <cstring>
#include <vector>

#include "pdflib/errors/report.h"
#include "pdflib/parser/scan_number.h"
#include "pdflib/stream/sb.h"
#include "pdflib/xref/xref.h"
#include "pdflib/xref/xref_read.h"

namespace {

// The search looks at windows of this many bytes, each overlapping the next by the keyword.
constexpr int64_t kSearchWindow = 200;
// Windows are served from chunks read once, so a long search backwards through a file does not
// read the same bytes again for every window.
constexpr int64_t kSearchChunk = 64 * 1024;
// Longest offset line kept after "startxref".
constexpr int32_t kOffsetLineSize = 48;

}  // namespace

ErrorNumber OPFindKeywordBackward(SBStream stream, const char* keyword) {
  if (SBIsBadStream(stream)) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  if (keyword == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  const int64_t length = static_cast<int64_t>(std::strlen(keyword));
  // The windows must overlap by less than their own size for the search to move on.
  if (length == 0 || length >= kSearchWindow)
    return REPORT_WARNING(kErrBadParameter), kErrBadParameter;

  int64_t pos = 0;
  ErrorNumber error = SBGetPos(stream, &pos);
  if (error != 0) return error;

  std::vector<unsigned char> chunk(kSearchChunk);
  int64_t chunkStart = 0;
  int64_t chunkLength = 0;
  for (;;) {
    if (pos < 1) return kErrUnsuccessful;
    const int64_t windowStart = std::max<int64_t>(0, pos - kSearchWindow);
    const int64_t windowEnd = windowStart + kSearchWindow;
    if (chunkLength == 0 || windowStart < chunkStart || windowEnd > chunkStart + chunkLength) {
      chunkStart = std::max<int64_t>(0, windowEnd - kSearchChunk);
      const auto wanted = static_cast<int32_t>(windowEnd - chunkStart);
      int32_t got = 0;
      if ((error = SBSeek(stream, chunkStart, 1)) != 0) return error;
      if ((error = XRReadBytes(stream, chunk.data(), wanted, &got)) != 0) return error;
      chunkLength = got;
      // The window comes back short: a stream shorter than a window never yields the keyword.
      if (got < wanted) return kErrUnsuccessful;
    }
    const unsigned char* window = chunk.data() + (windowStart - chunkStart);
    // Backwards against the keyword's last character first; a byte that breaks a partial
    // match is not tried again as the start of a new one.
    int64_t matched = 0;
    for (int64_t j = kSearchWindow - 1; j >= 0; --j) {
      if (window[j] == static_cast<unsigned char>(keyword[length - 1 - matched])) {
        if (++matched == length) return SBSeek(stream, windowStart + j, 1);
      } else {
        matched = 0;
      }
    }
    pos = pos - kSearchWindow + length;
  }
}

ErrorNumber OPFindStartXRef(SBStream stream, int64_t* offsetOut) {
  if (SBIsBadStream(stream)) return REPORT_ERROR(kErrStreamNull), kErrStreamNull;
  int64_t size = 0;
  ErrorNumber error = SBGetSize(stream, &size);
  if (error != 0) return error;
  if ((error = SBSeek(stream, size, 1)) != 0) return error;
  if (OPFindKeywordBackward(stream, "startxref") != 0)
    return REPORT_ERROR(kErrNoStartXRef), kErrNoStartXRef;
  // The rest of the keyword's line, then the offset on the next line that is not empty. A
  // file that ends before them is reported here: no caller would name the end of file.
  if ((error = SBReadLine(stream, nullptr, 0)) != 0) return REPORT_ERROR(error), error;
  char line[kOffsetLineSize] = {};
  if ((error = SBReadLine(stream, line, kOffsetLineSize)) != 0) return REPORT_ERROR(error), error;
  int64_t offset = 0;
  // An offset outside the file cannot name a section; refuse it here rather than seek there.
  if (!OPScanLong(line, line + std::strlen(line), &offset, nullptr) || offset < 1 ||
      offset >= size)
    return REPORT_ERROR(kErrNoStartXRef), kErrNoStartXRef;
  if (offsetOut != nullptr) *offsetOut = offset;
  return 0;
}
