// Reals in the output: 16.16 fixed-point values with four decimals, or five where four would
// read back as another value.
#include <charconv>
#include <cstring>

#include "pdflib/writer/writer_internal.h"

namespace dobwriter {

namespace {

constexpr uint64_t kOne = 65536;

// The 16.16 value that the library's own reading of a real gives for the text of magnitude
// units / scale (scale even): value * 65536 + 0.5 truncated toward zero. Integer arithmetic
// gives the same as the reading through a double for four or five decimals: no such text lies
// within 1/6250 of a unit of a rounding boundary. Not saturated as the reading is: a text that
// reads back as the largest value only by that saturation (32768.0000) lies outside 16.16 for
// every other reader, so it must not count as reading back.
int64_t ReadBack(bool negative, uint64_t units, uint64_t scale) {
  const uint64_t scaled = units * kOne;
  if (!negative) return static_cast<int64_t>((scaled + scale / 2) / scale);
  if (scaled <= scale / 2) return 0;
  return -static_cast<int64_t>((scaled - scale / 2) / scale);
}

// The magnitude in units of 1/scale, rounded to nearest, ties to the even last digit.
uint64_t Nearest(uint64_t magnitude, uint64_t scale) {
  const uint64_t scaled = magnitude * scale;
  uint64_t units = scaled / kOne;
  const uint64_t rest = scaled % kOne;
  if (rest > kOne / 2 || (rest == kOne / 2 && (units & 1) != 0)) ++units;
  return units;
}

// Five decimals that read back as the value; of those, the text nearest to it. The texts that
// read back as a positive value lie within half a unit of it, those of a negative value half a
// unit to one and a half beyond it (the reading's 0.5 goes the other way there), and five
// decimals (0.65 of a unit apart) always put one there.
uint64_t FiveDecimals(bool negative, uint64_t magnitude) {
  constexpr uint64_t kScale = 100000;
  if (!negative) return Nearest(magnitude, kScale);
  return (magnitude * kScale + kScale / 2 + kOne - 1) / kOne;
}

char* WriteDecimals(char* out, uint64_t units, uint64_t scale, char* end) {
  out = std::to_chars(out, end, units / scale).ptr;
  *out++ = '.';
  uint64_t rest = units % scale;
  for (uint64_t digit = scale / 10; digit > 0; digit /= 10) {
    *out++ = static_cast<char>('0' + rest / digit);
    rest %= digit;
  }
  return out;
}

}  // namespace

int32_t FormatFixed(Fixed value, char* text) {
  char* out = text;
  const int64_t wide = value;
  const bool negative = wide < 0;
  if (negative) *out++ = '-';
  const auto magnitude = static_cast<uint64_t>(negative ? -wide : wide);
  constexpr uint64_t kFour = 10000;
  const uint64_t four = Nearest(magnitude, kFour);
  if (ReadBack(negative, four, kFour) == wide) {
    out = WriteDecimals(out, four, kFour, text + kFixedTextSize);
  } else {
    out = WriteDecimals(out, FiveDecimals(negative, magnitude), kFour * 10, text + kFixedTextSize);
  }
  return static_cast<int32_t>(out - text);
}

}  // namespace dobwriter
