// Reals in the output: 16.16 fixed-point values with four decimals.
#include <charconv>

#include "pdflib/writer/writer_internal.h"

namespace dobwriter {

int32_t FormatFixed(Fixed value, char* text) {
  char* out = text;
  const int64_t wide = value;
  if (wide < 0) *out++ = '-';
  const uint64_t magnitude = static_cast<uint64_t>(wide < 0 ? -wide : wide);
  // The value in units of 0.0001, and what is left in units of 1/65536 of that.
  const uint64_t scaled = magnitude * 10000;
  uint64_t units = scaled >> 16;
  const uint64_t rest = scaled & 0xFFFFu;
  if (rest > 0x8000u || (rest == 0x8000u && (units & 1) != 0)) ++units;
  out = std::to_chars(out, text + kFixedTextSize, units / 10000).ptr;
  uint64_t decimals = units % 10000;
  *out++ = '.';
  for (int i = 3; i >= 0; --i) {
    out[i] = static_cast<char>('0' + decimals % 10);
    decimals /= 10;
  }
  return static_cast<int32_t>(out + 4 - text);
}

}  // namespace dobwriter
