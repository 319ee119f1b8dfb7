// Code-to-Unicode map of one font: a base encoding (codes below 256 become Windows-1252 codes)
// and the bfchar/bfrange entries of the font's ToUnicode CMap. Also used alone to turn
// PDFDocEncoding text into Windows-1252.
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
  uint16_t Map(uint16_t code) const;

  // First position in [text, end) that holds character; end when there is none.
  static const char* ScanToChar(const char* text, const char* end, char character);

 private:
  int32_t baseEncoding_;
  uint8_t valid_;
  static constexpr int32_t kPageCodes = 256;
  void Set(uint32_t code, uint16_t value);
  void FreePages();
  uint16_t* pages_[(kCUMapSize + kPageCodes - 1) / kPageCodes];
  int32_t pageCount_;  // pages allocated; none to free is the common case
};
