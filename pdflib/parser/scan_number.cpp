/*
 * Turns number texts given as a [text, textEnd) range into values, reading no byte past textEnd
 * and never consulting the locale. SkipScanSpace lets each scanner skip leading white space as the
 * C scanners do. OPScanLong and OPScanOctal read their own optional sign and digits; OPScanFixed
 * hands the text to std::from_chars and converts the double with FixedFromDouble.
 */
#include "pdflib/parser/scan_number.h"

#include <charconv>
#include <limits>

#include "pdflib/util/util.h"

int OPIsScanSpace(int ch) {
  return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

namespace {

const char* SkipScanSpace(const char* p, const char* end) {
  while (p < end && OPIsScanSpace(*p)) ++p;
  return p;
}

}  // namespace

int OPScanLong(const char* text, const char* textEnd, int64_t* valueOut, const char** endOut) {
  const char* p = SkipScanSpace(text, textEnd);
  bool negative = false;
  if (p < textEnd && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  if (p >= textEnd || *p < '0' || *p > '9') return 0;
  // Accumulate as a negative number so that INT64_MIN is reachable, saturating on overflow.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  int64_t value = 0;
  bool saturated = false;
  for (; p < textEnd && *p >= '0' && *p <= '9'; ++p) {
    const int digit = *p - '0';
    // Once saturated, digits are still consumed so that endOut lands past the whole digit run.
    if (saturated) continue;
    // Tests value * 10 - digit >= kMin without overflowing; division truncating toward zero rounds
    // the negative bound up, which keeps the test exact.
    if (value < (kMin + digit) / 10) {
      saturated = true;
      continue;
    }
    value = value * 10 - digit;
  }
  if (saturated) {
    value = negative ? kMin : std::numeric_limits<int64_t>::max();
  } else if (!negative) {
    // A positive text of magnitude 2^63, such as "9223372036854775808", reaches kMin exactly and
    // cannot be negated, so it becomes the maximum.
    value = value == kMin ? std::numeric_limits<int64_t>::max() : -value;
  }
  *valueOut = value;
  if (endOut != nullptr) *endOut = p;
  return 1;
}

int32_t OPClampToInt32(int64_t value) {
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

int32_t OPScanOctal(const char* text, const char* textEnd) {
  const char* p = SkipScanSpace(text, textEnd);
  bool negative = false;
  if (p < textEnd && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  int32_t value = 0;
  // Callers hand over at most three bytes, so the value cannot overflow.
  for (; p < textEnd && *p >= '0' && *p <= '7'; ++p) value = value * 8 + (*p - '0');
  return negative ? -value : value;
}

Fixed OPScanFixed(const char* text, const char* textEnd) {
  const char* p = SkipScanSpace(text, textEnd);
  double value = 0.0;
  // The fixed format takes no exponent; a failed parse returns 0 without touching value.
  const auto result = std::from_chars(p, textEnd, value, std::chars_format::fixed);
  if (result.ec != std::errc()) return 0;
  return FixedFromDouble(value);
}
