// Splitting a coordinate-file line. The rectangle takes only plain finite decimal numbers (sign,
// digits, point, exponent): "nan", "inf" and hexadecimal floats are no numbers here, and the
// reading is independent of the process locale.
#include "pdflib/coord/coord_line.h"

#include <charconv>
#include <cstring>

#include "pdflib/util/util.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decimal exponent of the first significant digit of a number text whose value did not fit a
// double: positive means too large, otherwise too small.
long Magnitude(const char* begin, const char* mantissaEnd, const char* end) {
  long position = 0;  // digits before the point, counted until the first non-zero digit
  bool seenPoint = false;
  bool significant = false;
  for (const char* p = begin; p < mantissaEnd; ++p) {
    if (*p == '.') {
      seenPoint = true;
    } else if (IsDigit(*p)) {
      if (!significant && *p != '0') {
        significant = true;
        if (seenPoint) break;
      }
      if (significant && !seenPoint) ++position;
      if (!significant && seenPoint) --position;
    }
  }
  long exponent = 0;
  if (mantissaEnd < end) {  // 'e' or 'E', optional sign, digits
    const char* p = mantissaEnd + 1;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    for (; p < end; ++p) {
      if (exponent < 1000000) exponent = exponent * 10 + (*p - '0');
    }
    if (negative) exponent = -exponent;
  }
  return position + exponent;
}

// Reads one number at text; returns the character after it, or null when none is there.
const char* ReadNumber(const char* text, Fixed* valueOut) {
  const char* p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char* digits = p;
  int count = 0;
  while (IsDigit(*p)) ++p, ++count;
  if (*p == '.') {
    ++p;
    while (IsDigit(*p)) ++p, ++count;
  }
  if (count == 0) return nullptr;
  const char* mantissaEnd = p;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (IsDigit(*q)) {
      while (IsDigit(*q)) ++q;
      p = q;
    }
  }
  double value = 0.0;
  const auto result = std::from_chars(digits, p, value, std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    value = Magnitude(digits, mantissaEnd, p) > 0 ? 1e300 : 0.0;
  } else if (result.ec != std::errc() || result.ptr != p) {
    return nullptr;
  }
  *valueOut = FixedFromDouble(negative ? -value : value);
  return p;
}

const char* SkipBlanks(const char* p) {
  while (IsBlank(*p)) ++p;
  return p;
}

void ReadQuoted(const char* p, CPCoordinateLine* out) {
  int32_t n = 0;
  for (; *p != '\0' && *p != '"' && n < kCPRectTextUnits - 1; ++p) {
    out->parameter[n++] = static_cast<char16_t>(static_cast<unsigned char>(*p));
  }
  out->parameter[n] = u'\0';
  out->parameterLength = n;
}

// Groups of four digits up to '>'; a group with a non-digit ends the text, and so does a group
// that is the last thing on the line (its closing '>' is missing).
void ReadHex(const char* p, CPCoordinateLine* out) {
  int32_t n = 0;
  while (*p != '>' && n < kCPRectTextUnits - 1) {
    unsigned unit = 0;
    int i = 0;
    for (; i < 4; ++i) {
      const int digit = HexValue(p[i]);
      if (digit < 0) break;
      unit = unit * 16 + static_cast<unsigned>(digit);
    }
    if (i < 4 || p[4] == '\0') break;
    out->parameter[n++] = static_cast<char16_t>(unit);
    p += 4;
  }
  out->parameter[n] = u'\0';
  out->parameterLength = n;
}

bool IsWideBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f';
}

// One decimal integer after blanks; false when there is none.
bool ReadInteger(const char16_t** text, int32_t* valueOut) {
  const char16_t* p = *text;
  while (IsWideBlank(*p)) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  if (!IsDigit(*p)) return false;
  int64_t value = 0;
  for (; IsDigit(*p); ++p) {
    if (value <= INT32_MAX) value = value * 10 + (*p - u'0');
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  *valueOut = static_cast<int32_t>(value);
  *text = p;
  return true;
}

}  // namespace

int CPParseCoordinateLine(const char* line, CPCoordinateLine* out) {
  std::memset(out, 0, sizeof(*out));
  const char* p = SkipBlanks(line);
  const char* keywordStart = p;
  while (*p != '\0' && !IsBlank(*p) && *p != '\r' && *p != '\n') ++p;
  const size_t keywordLength = static_cast<size_t>(p - keywordStart);
  if (keywordLength == 0) return 0;
  const size_t room = sizeof(out->keyword) - 1;
  const size_t kept = keywordLength < room ? keywordLength : room;
  std::memcpy(out->keyword, keywordStart, kept);
  out->keyword[kept] = '\0';
  out->keywordTooLong = keywordLength > kept ? 1 : 0;

  const char* afterKeyword = p;
  const char* q = p;
  for (int i = 0; i < 4; ++i) {
    const char* next = ReadNumber(SkipBlanks(q), &out->rect[i]);
    if (next == nullptr) break;
    q = next;
    ++out->numbersRead;
  }
  p = SkipBlanks(out->numbersRead == 4 ? q : afterKeyword);
  if (*p == '"') {
    ReadQuoted(p + 1, out);
  } else if (*p == '<') {
    ReadHex(p + 1, out);
  }
  return 1;
}

void CPReadParameterNumbers(const char16_t* parameter, int32_t* number1, int32_t* number2) {
  const char16_t* p = parameter;
  if (!ReadInteger(&p, number1)) return;
  if (number2 != nullptr) ReadInteger(&p, number2);
}
