// Reals in the output: 16.16 fixed-point values with four decimals.
#include <charconv>
#include <cstring>

#include "pdflib/writer/writer_internal.h"

namespace dobwriter {

int32_t FormatFixed(Fixed value, char* text) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char* out = text;
  const int64_t wide = value;
  if (wide < 0) *out++ = '-';
  const uint64_t magnitude = static_cast<uint64_t>(wide < 0 ? -wide : wide);
  // The value in units of 0.0001, and what is left in units of 1/65536 of that.
  const uint64_t scaled = magnitude * 10000;
  uint32_t units = static_cast<uint32_t>(scaled >> 16);
  const uint32_t rest = static_cast<uint32_t>(scaled & 0xFFFFu);
  if (rest > 0x8000u || (rest == 0x8000u && (units & 1) != 0)) ++units;
  const uint32_t whole = units / 10000;
  const uint32_t decimals = units - whole * 10000;
  out = std::to_chars(out, text + kFixedTextSize, whole).ptr;
  *out++ = '.';
  std::memcpy(out, kPairs + 2 * (decimals / 100), 2);
  std::memcpy(out + 2, kPairs + 2 * (decimals % 100), 2);
  return static_cast<int32_t>(out + 4 - text);
}

}  // namespace dobwriter
