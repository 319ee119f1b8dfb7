// A 16.16 value written as printf's "%lf" would write value / 65536, without the locale.
#include <charconv>
#include <cstdint>

#include "pdflib/util/util.h"

size_t FormatFixed(Fixed value, char* out) {
  const bool negative = value < 0;
  const uint64_t magnitude =
      negative ? static_cast<uint64_t>(-static_cast<int64_t>(value)) : static_cast<uint64_t>(value);
  uint64_t whole = magnitude >> 16;
  const uint64_t scaled = (magnitude & 0xFFFF) * 1000000;
  uint64_t micro = scaled >> 16;
  const uint64_t rest = scaled & 0xFFFF;
  // The exact value lies between two six-decimal texts; a tie goes to the even digit.
  if (rest > 0x8000 || (rest == 0x8000 && (micro & 1) != 0)) ++micro;
  if (micro == 1000000) {
    micro = 0;
    ++whole;
  }
  char* at = out;
  if (negative) *at++ = '-';
  at = std::to_chars(at, at + 24, whole).ptr;
  *at++ = '.';
  for (uint64_t digit = 100000; digit > 0; digit /= 10) {
    *at++ = static_cast<char>('0' + (micro / digit) % 10);
  }
  *at = '\0';
  return static_cast<size_t>(at - out);
}
