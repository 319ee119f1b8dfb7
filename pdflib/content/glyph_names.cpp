// Glyph names to Unicode: the standard glyph list looked up by binary search, the uniXXXX and
// uXXXX[XX] forms, '_' ligatures and '.' suffixes.
#include "pdflib/content/glyph_names.h"

#include <cstring>

namespace {

// Longest glyph name (or component) looked at; longer ones mean nothing.
constexpr size_t kMaxComponent = 127;

int HexDigit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

bool IsSurrogate(uint32_t value) { return value >= 0xD800 && value <= 0xDFFF; }

// Collects a component's characters, whole ones only, within the caller's room.
class UnitSink {
 public:
  UnitSink(char16_t* out, int32_t capacity) : out_(out), capacity_(capacity) {}
  int32_t Count() const { return count_; }

  // Adds one code point. Once a character did not fit, nothing more is added: the text never
  // skips a character.
  bool AddCodePoint(uint32_t value) {
    full_ = full_ || !Add(value, false);
    return !full_;
  }
  // The same for a character of the glyph list, whose Latin ligatures (fi, fl, ff, ffi, ffl,
  // st) become their letters: a word set with a ligature glyph is found as typed. A uniFB01
  // name asks for the ligature character itself and keeps it.
  bool AddListed(uint32_t value) {
    full_ = full_ || !Add(value, true);
    return !full_;
  }

 private:
  bool Add(uint32_t value, bool splitLigature) {
    if (full_) return false;
    static const char* const kLigatures[] = {"ff", "fi", "fl", "ffi", "ffl", "st", "st"};
    if (splitLigature && value >= 0xFB00 && value <= 0xFB06) {
      const char* letters = kLigatures[value - 0xFB00];
      const int32_t length = static_cast<int32_t>(std::strlen(letters));
      if (count_ + length > capacity_) return false;
      for (int32_t i = 0; i < length; ++i) out_[count_++] = static_cast<char16_t>(letters[i]);
      return true;
    }
    if (value > 0xFFFF) {
      if (count_ + 2 > capacity_) return false;
      value -= 0x10000;
      out_[count_++] = static_cast<char16_t>(0xD800 + (value >> 10));
      out_[count_++] = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
      return true;
    }
    if (count_ + 1 > capacity_) return false;
    out_[count_++] = static_cast<char16_t>(value);
    return true;
  }

  char16_t* out_;
  int32_t capacity_;
  int32_t count_ = 0;
  bool full_ = false;
};

const CUGlyphListEntry* FindInList(const char* name) {
  int32_t low = 0;
  int32_t high = kCUGlyphListSize;
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    const int order = std::strcmp(CUGlyphListName(kCUGlyphList[middle]), name);
    if (order == 0) return &kCUGlyphList[middle];
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return nullptr;
}

// "uni" followed by groups of four hex digits, each a character outside the surrogates.
bool AddUniName(const char* name, size_t length, UnitSink* sink) {
  if (length < 7 || std::strncmp(name, "uni", 3) != 0 || (length - 3) % 4 != 0) return false;
  uint32_t values[kMaxComponent / 4];
  size_t count = 0;
  for (size_t at = 3; at < length; at += 4) {
    uint32_t value = 0;
    for (size_t i = at; i < at + 4; ++i) {
      const int digit = HexDigit(name[i]);
      if (digit < 0) return false;
      value = (value << 4) | static_cast<uint32_t>(digit);
    }
    if (IsSurrogate(value)) return false;
    values[count++] = value;
  }
  for (size_t i = 0; i < count; ++i) {
    if (!sink->AddCodePoint(values[i])) break;
  }
  return true;
}

// "u" followed by four to six hex digits: one code point of Unicode outside the surrogates.
bool AddUName(const char* name, size_t length, UnitSink* sink) {
  if (length < 5 || length > 7 || name[0] != 'u') return false;
  uint32_t value = 0;
  for (size_t i = 1; i < length; ++i) {
    const int digit = HexDigit(name[i]);
    if (digit < 0) return false;
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  if (value > 0x10FFFF || IsSurrogate(value)) return false;
  sink->AddCodePoint(value);
  return true;
}

void AddComponent(const char* name, size_t length, UnitSink* sink) {
  if (length == 0 || length > kMaxComponent) return;
  char component[kMaxComponent + 1];
  std::memcpy(component, name, length);
  component[length] = '\0';
  if (const CUGlyphListEntry* entry = FindInList(component)) {
    for (uint8_t i = 0; i < entry->count; ++i) {
      if (!sink->AddListed(entry->units[i])) return;
    }
    return;
  }
  if (AddUniName(component, length, sink)) return;
  AddUName(component, length, sink);
}

}  // namespace

int32_t CUGlyphNameToUnicode(const char* glyphName, char16_t* out, int32_t capacity) {
  if (glyphName == nullptr || out == nullptr || capacity <= 0) return 0;
  // What follows the first '.' only names a variant of the glyph.
  size_t length = std::strcspn(glyphName, ".");
  UnitSink sink(out, capacity);
  size_t start = 0;
  while (start < length) {
    size_t end = start;
    while (end < length && glyphName[end] != '_') ++end;
    AddComponent(glyphName + start, end - start, &sink);
    start = end + 1;
  }
  return sink.Count();
}
