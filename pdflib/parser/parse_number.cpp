#include "core/error_numbers.h"
#include "pdflib/parser/parse_internal.h"
#include "pdflib/parser/parser.h"
#include "pdflib/parser/scan_number.h"
#include "pdflib/stream/sb_fast.h"
#include "pdflib/util/util.h"

namespace {

// Longest number or generation text kept; further digits are read and dropped.
constexpr int kNumberTextMax = 98;

struct NumberText {
  char bytes[kNumberTextMax];
  int length = 0;
  void Add(unsigned char ch) {
    if (length < kNumberTextMax) bytes[length++] = static_cast<char>(ch);
  }
  const char* End() const { return bytes + length; }
};

int32_t ScanInteger(const NumberText& text) {
  int64_t value = 0;
  if (!OPScanLong(text.bytes, text.End(), &value, nullptr)) return 0;
  return OPClampToInt32(value);
}

// After an integer that ended on white space or a comment: "gen R" or "gen obj"? Returns the
// kind, 0 when the text does not continue that way, or a read error. ch is the byte that ended
// the integer. Line ends and comments between the parts are white space like blanks: older
// writers break references across lines ("19\r\n0 R"), and some put a comment between them.
uint32_t ReadReferenceTail(SBStream stream, unsigned char ch, int32_t* generationOut,
                           bool* sawComment) {
  ErrorNumber error = OPSkipWhiteAndComments(stream, &ch, sawComment);
  if (error != 0) return error;
  if (!IsSignOrDigit(ch)) return 0;
  NumberText generation;
  while (IsSignOrDigit(ch)) {
    generation.Add(ch);
    if ((error = SBGetCharFast(stream, &ch)) != 0) return error;
  }
  if (!IsWhiteSpaceChar(ch) && ch != '%') return 0;
  if ((error = OPSkipWhiteAndComments(stream, &ch, sawComment)) != 0) return error;
  if (ch != 'R' && ch != 'o') return 0;
  if (generationOut != nullptr) *generationOut = ScanInteger(generation);
  if (ch == 'R') return kOPReference;
  if ((error = SBGetCharFast(stream, &ch)) != 0) return error;
  if (ch != 'b') return 0;
  if ((error = SBGetCharFast(stream, &ch)) != 0) return error;
  if (ch != 'j') return 0;
  return kOPObjectHeader;
}

}  // namespace

ErrorNumber OPSkipWhiteAndComments(SBStream stream, unsigned char* ch, bool* sawComment) {
  ErrorNumber error = 0;
  for (;;) {
    if (IsWhiteSpaceChar(*ch)) {
      if ((error = SBGetCharFast(stream, ch)) != 0) return error;
      continue;
    }
    if (*ch != '%') return 0;
    if (sawComment != nullptr) *sawComment = true;
    do {
      if ((error = SBGetCharFast(stream, ch)) != 0) return error;
    } while (!IsEndOfLineChar(*ch));
  }
}

uint32_t OPParseNumber(SBStream stream, int firstByte, int32_t* valueOut,
                       int32_t* generationOut) {
  ErrorNumber error = 0;
  unsigned char ch = static_cast<unsigned char>(firstByte);
  while (IsSpaceOrTab(ch)) {
    if ((error = SBGetCharFast(stream, &ch)) != 0) return error;
  }
  // The first byte belongs to the text whatever it is (a header read from a line end still
  // scans, as "%ld" skips leading white space); then the number characters that follow.
  NumberText text;
  bool isReal = false;
  do {
    if (ch == '.') isReal = true;
    text.Add(ch);
    if ((error = SBGetCharFast(stream, &ch)) != 0) return error;
  } while (IsNumberChar(ch));

  const bool endedOnWhite = IsWhiteSpaceChar(ch) != 0;
  const bool endedOnComment = ch == '%';
  if (!endedOnWhite && (error = SBStepBackFast(stream)) != 0) return error;

  if (isReal) {
    if (valueOut != nullptr) *valueOut = OPScanFixed(text.bytes, text.End());
    return kOPReal;
  }
  if (valueOut != nullptr) *valueOut = ScanInteger(text);
  if (!endedOnWhite && !endedOnComment) return kOPInteger;

  // Maybe "n g R" or "n g obj": look ahead, and come back here when it is neither (to the
  // comment's '%' when a comment ended the integer).
  int64_t noted = 0;
  if ((error = SBGetPos(stream, &noted)) != 0) return error;
  bool sawComment = false;
  const uint32_t kind = ReadReferenceTail(stream, ch, generationOut, &sawComment);
  if (kind == kOPReference || kind == kOPObjectHeader) return kind;
  // A read error while looking ahead is returned, except the end of the file after a line end
  // or a comment: a number that ends its line was always a whole integer there.
  if (kind != 0 && !(kind == kErrEofBeforeData && (IsEndOfLineChar(ch) || sawComment)))
    return kind;
  if ((error = SBSeek(stream, noted, 1)) != 0) return error;
  return kOPInteger;
}
