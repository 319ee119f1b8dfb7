// Code-to-Unicode map of one font: a base encoding (codes below 256 become Windows-1252 codes),
// the glyph names of the font's /Differences and the bfchar/bfrange entries of its ToUnicode
// CMap. Also used alone to turn PDFDocEncoding text into Windows-1252.
#pragma once

#include <cstdint>

// Base encodings a map can carry.
enum : int32_t {
  kCUNoBaseEncoding = -1,
  kCUStandardEncoding = 0,
  kCUMacRomanEncoding = 1,
  kCUPDFDocEncoding = 2,
};

// Code of each base encoding to the Windows-1252 code of the same glyph (0: none).
extern const uint16_t StandardToAnsi[256];
extern const uint16_t MacRomanToAnsi[256];
extern const uint16_t PDFDocToAnsi[256];

// Number of map entries: codes 0..65534. Code 65535 has no entry.
constexpr int32_t kCUMapSize = 65535;
// Most UTF-16 units one code means (a CMap destination of several units, a ligature's glyph
// name); the rest of a longer destination is dropped.
constexpr int32_t kCUMaxDestinationUnits = 32;

// A zero-filled CUnicodeMap is a valid "not loaded" map, so one can live inside a record that
// is allocated zero-filled.
// The entries live in pages of 256 codes, allocated only for the codes a CMap names: a page's
// fonts cost nothing to set up when they carry no CMap, and a few pages when they do.
class CUnicodeMap {
 public:
  CUnicodeMap();
  ~CUnicodeMap();
  CUnicodeMap(const CUnicodeMap&) = delete;
  CUnicodeMap& operator=(const CUnicodeMap&) = delete;

  // Loads the map from a CMap text of length bytes (not necessarily terminated; null or a
  // length below 1 for none) and a base encoding name (null for none). Returns the valid flag.
  bool Load(const char* text, int32_t length, const char* baseEncodingName);
  // true when the map was valid; it is then not valid, without base encoding or entries.
  bool Reset();
  bool IsValid() const { return valid_ != 0; }
  int32_t BaseEncoding() const { return valid_ ? baseEncoding_ : kCUNoBaseEncoding; }
  // Names the glyph of a one-byte code (an entry of the font's /Differences): the code then
  // means the name's characters instead of its base encoding's, unless the CMap maps the code.
  // A name that means no character leaves the code as it was. Only for a valid map; Load and
  // Reset forget the names.
  void SetGlyphName(uint32_t code, const char* glyphName);
  // Every unit the code means, in order, into out (room for kCUMaxDestinationUnits); returns
  // their count, at least 1.
  int32_t MapUnits(uint16_t code, char16_t* out) const;
  // The one unit a code means; for a code that means several, the last of them.
  uint16_t Map(uint16_t code) const;

  // First position in [text, end) that holds character; end when there is none.
  static const char* ScanToChar(const char* text, const char* end, char character);

 private:
  int32_t baseEncoding_;
  uint8_t valid_;
  static constexpr int32_t kPageCodes = 256;
  static constexpr int32_t kPageCount = (kCUMapSize + kPageCodes - 1) / kPageCodes;
  // Units of pool_ that a code means; its last unit raised by lastDelta (a bfrange's codes
  // share their first code's destination). length 0: no sequence.
  struct Sequence {
    uint32_t offset;
    uint16_t length;
    uint16_t lastDelta;
  };
  void Set(uint32_t code, uint16_t value);
  // Sets a destination of count units to code (count 1: a plain entry); the units of a range's
  // later codes are those of its first with the last one raised by delta.
  void SetUnits(uint32_t code, const char16_t* units, int32_t count, uint16_t delta,
                uint32_t* poolOffset);
  // Appends units to the pool; false when it cannot grow.
  bool AddToPool(const char16_t* units, int32_t count, uint32_t* offsetOut);
  // Units of the CMap entry of code into out; 0 when it has none.
  int32_t CMapUnits(uint32_t code, char16_t* out) const;
  int32_t CopySequence(const Sequence& sequence, char16_t* out) const;
  void FreePages();
  uint16_t* pages_[kPageCount];
  int32_t pageCount_;  // pages allocated; none to free is the common case
  // Codes whose destination has several units, in pages as pages_; pool_ holds their units and
  // those of the glyph names. All null unless a CMap or /Differences needs them.
  Sequence* sequencePages_[kPageCount];
  Sequence* glyphs_;  // 256 entries, one per one-byte code
  char16_t* pool_;
  uint32_t poolUsed_;
  uint32_t poolSize_;
};
