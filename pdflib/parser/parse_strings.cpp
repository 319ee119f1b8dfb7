// Literal strings, hexadecimal strings and names.
#include <cstring>

#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/parser/parse_internal.h"
#include "pdflib/parser/scan_number.h"
#include "pdflib/stream/sb_fast.h"
#include "pdflib/util/util.h"

namespace {

// The bytes of one string while it is read. A short one (most are) stays in the buffer itself;
// a longer one moves to tracked memory, which grows on demand up to the string limit and is
// freed when the parse of the string ends, whichever way it ends.
class StringWorkBuffer {
 public:
  StringWorkBuffer() = default;
  StringWorkBuffer(const StringWorkBuffer&) = delete;
  StringWorkBuffer& operator=(const StringWorkBuffer&) = delete;
  ~StringWorkBuffer() {
    if (bytes_ != inline_) MMTrackedFree(bytes_);
  }

  // 0, 10015 (reported) when the string passes the limit, 503 (reported) without memory.
  ErrorNumber Add(unsigned char ch) {
    if (length_ == capacity_) {
      ErrorNumber error = Grow();
      if (error != 0) return error;
    }
    bytes_[length_++] = ch;
    if (length_ > kOPMaxStringLength) return REPORT_ERROR(kErrStringTooLarge), kErrStringTooLarge;
    return 0;
  }
  const unsigned char* Bytes() const { return bytes_; }
  int32_t Length() const { return length_; }

 private:
  ErrorNumber Grow() {
    int32_t capacity = capacity_ * 2;
    if (capacity > kOPMaxStringLength + 1) capacity = kOPMaxStringLength + 1;
    auto* bytes = static_cast<unsigned char*>(MMTrackedMalloc(capacity, SRC_LINE_FILE));
    if (bytes == nullptr) return REPORT_ERROR(kErrNoMem), kErrNoMem;
    if (length_ > 0) std::memcpy(bytes, bytes_, length_);
    if (bytes_ != inline_) MMTrackedFree(bytes_);
    bytes_ = bytes;
    capacity_ = capacity;
    return 0;
  }

  static constexpr int32_t kInlineBytes = 256;
  unsigned char inline_[kInlineBytes];
  unsigned char* bytes_ = inline_;
  int32_t length_ = 0;
  int32_t capacity_ = kInlineBytes;
};

// The byte after a backslash decides; ch is that byte. The value goes to byteOut; storeOut
// says whether anything is stored (a line continuation stores nothing).
ErrorNumber ReadEscape(SBStream stream, unsigned char ch, unsigned char* byteOut, bool* storeOut) {
  *storeOut = true;
  switch (ch) {
    case 'n': *byteOut = '\n'; return 0;
    case 'r': *byteOut = '\r'; return 0;
    case 't': *byteOut = '\t'; return 0;
    case 'b': *byteOut = 8; return 0;
    case 'f': *byteOut = 12; return 0;
    case '(':
    case ')':
    case '\\': *byteOut = ch; return 0;
    default: break;
  }
  ErrorNumber error = 0;
  if (IsEndOfLineChar(ch)) {
    *storeOut = false;
    unsigned char next = 0;
    if ((error = SBGetCharFast(stream, &next)) != 0) return error;
    if (!IsEndOfLineChar(next)) return SBStepBackFast(stream);
    return 0;
  }
  // A numeric escape: this byte and up to two more signs or digits, read as octal.
  char text[3] = {static_cast<char>(ch), 0, 0};
  int length = 1;
  while (length < 3) {
    unsigned char next = 0;
    if ((error = SBGetCharFast(stream, &next)) != 0) return error;
    if (!IsSignOrDigit(next)) {
      if ((error = SBStepBackFast(stream)) != 0) return error;
      break;
    }
    text[length++] = static_cast<char>(next);
  }
  *byteOut = static_cast<unsigned char>(OPScanOctal(text, text + length) & 0xFF);
  return 0;
}

}  // namespace

ErrorNumber OPParseLiteralString(SBStream stream, MMHeap heap, DobObject* valueOut,
                                 DobDoc document) {
  StringWorkBuffer buffer;
  int depth = 0;
  ErrorNumber error = 0;
  for (;;) {
    unsigned char ch = 0;
    // An unterminated string can only fill up; say so at once rather than storing zeros.
    if (SBGetCharFast(stream, &ch) != 0) return REPORT_ERROR(kErrStringTooLarge), kErrStringTooLarge;
    if (ch == ')') {
      if (depth == 0) break;
      --depth;
    } else if (ch == '(') {
      ++depth;
    } else if (ch == '\\') {
      if ((error = SBGetCharFast(stream, &ch)) != 0) return error;
      bool store = false;
      if ((error = ReadEscape(stream, ch, &ch, &store)) != 0) return error;
      if (!store) continue;
    }
    if ((error = buffer.Add(ch)) != 0) return error;
  }
  return DobInitString(valueOut, buffer.Bytes(), buffer.Length(), heap, document, 0);
}

ErrorNumber OPParseHexString(SBStream stream, unsigned char firstChar, MMHeap heap,
                             DobObject* valueOut, DobDoc document) {
  StringWorkBuffer buffer;
  ErrorNumber error = 0;
  unsigned char ch = firstChar;
  for (;;) {
    while (IsWhiteSpaceChar(ch)) {
      if ((error = SBGetCharFast(stream, &ch)) != 0) return error;
    }
    if (ch == '>') break;
    const unsigned char high = ch;
    do {
      if ((error = SBGetCharFast(stream, &ch)) != 0) return error;
    } while (IsWhiteSpaceChar(ch));
    // A lone last digit counts as if a 0 followed it.
    const bool last = ch == '>';
    const int byte = OPHexPairToByte(high, last ? '0' : ch);
    if ((error = buffer.Add(static_cast<unsigned char>(byte))) != 0) return error;
    if (last) break;
    if ((error = SBGetCharFast(stream, &ch)) != 0) return error;
  }
  return DobInitString(valueOut, buffer.Bytes(), buffer.Length(), heap, document, 0);
}

ErrorNumber OPParseName(SBStream stream, DobObject* valueOut) {
  char text[kOPMaxNameLength + 1];
  int32_t length = 0;
  ErrorNumber error = 0;
  unsigned char ch = 0;
  if ((error = SBGetCharFast(stream, &ch)) != 0) return error;
  while (OPIsNameChar(ch)) {
    unsigned char byte = ch;
    if (ch == '#') {
      unsigned char high = 0;
      unsigned char low = 0;
      if ((error = SBGetCharFast(stream, &high)) != 0) return error;
      if ((error = SBGetCharFast(stream, &low)) != 0) return error;
      byte = static_cast<unsigned char>(OPHexPairToByte(high, low));
    }
    if (length < kOPMaxNameLength) text[length++] = static_cast<char>(byte);
    if ((error = SBGetCharFast(stream, &ch)) != 0) return error;
  }
  text[length] = '\0';
  if (!IsWhiteSpaceChar(ch) && (error = SBStepBackFast(stream)) != 0) return error;
  SBAtom atom = 0;
  if ((error = SBAtomFromName(stream, &atom, text, SRC_LINE_FILE)) != 0) return error;
  return DobInitName(valueOut, atom);
}
