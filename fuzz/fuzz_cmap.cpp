// Fuzz target of the code-to-Unicode map: the input's first byte picks a base encoding name, the
// rest is a ToUnicode CMap handed over in a buffer of exactly its length (no terminator). The
// words after each '/' of the text then name the glyphs of codes 0, 1, 2 ... as a /Differences
// array would, and every code is mapped. Nothing may crash, read outside the text, write outside
// the map, give more units than a code may mean or leave tracked memory behind.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "pdflib/content/unicode_map.h"
#include "pdflib/memory/mm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kNames[] = {nullptr, "MacRomanEncoding", "PDFDocEncoding",
                                       "StandartEncoding", ""};
  if (size == 0) return 0;
  // Without it every allocation fails and no CMap ever loads.
  FuzzInitOnce();
  const char* name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  const size_t length = size - 1;
  std::unique_ptr<char[]> text(new char[length == 0 ? 1 : length]);
  if (length > 0) std::memcpy(text.get(), data + 1, length);
  static CUnicodeMap map;
  const int32_t blocksBefore = MMGetBlockCount();
  map.Load(length == 0 ? nullptr : text.get(), static_cast<int32_t>(length), name);
  uint32_t glyph = 0;
  for (size_t at = 0; at < length && glyph < 256; ++at) {
    if (text[at] != '/') continue;
    size_t end = at + 1;
    while (end < length && text[end] != '/' && text[end] != ' ' && text[end] != '\n') ++end;
    const std::string name(text.get() + at + 1, end - at - 1);
    map.SetGlyphName(glyph++, name.c_str());
  }
  uint32_t sum = 0;
  char16_t units[kCUMaxDestinationUnits];
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    const int32_t count = map.MapUnits(static_cast<uint16_t>(code), units);
    if (count < 1 || count > kCUMaxDestinationUnits) __builtin_trap();
    sum += units[count - 1];
  }
  // Every code maps to something: 65535 codes map to themselves at least when nothing loaded.
  if (!map.IsValid() && sum != 0x7FFF8000u) __builtin_trap();
  map.Reset();
  FuzzAbortOnLeak(blocksBefore);
  return 0;
}
