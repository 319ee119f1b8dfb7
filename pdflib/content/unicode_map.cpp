// CUnicodeMap: base encoding tables and the bfchar/bfrange entries of a ToUnicode CMap.
// The CMap text is read with its length only: it is not terminated when it fills its buffer.
#include "pdflib/content/unicode_map.h"

#include <cstring>

#include "pdflib/content/glyph_names.h"
#include "pdflib/memory/mm.h"

namespace {

enum class Section { kNone, kCodeSpace, kRange, kChar };

// Most units of the pool that glyph names and multi-unit destinations share (128 KB): a page
// font's CMap (at most 65536 bytes, four digits a unit) and its 256 glyph names fill at most a
// third of it. Beyond it a destination keeps its last unit only.
constexpr uint32_t kMaxPoolUnits = 1u << 16;

// One hexadecimal value <...> of a CMap. tooLarge marks a value beyond 32 bits (value is then
// meaningless); lastUnit is the value of its last four digits (the last UTF-16 unit of a
// destination string); units holds its first units of four digits each.
struct HexValue {
  uint32_t value = 0;
  char16_t lastUnit = 0;
  bool tooLarge = false;
  int32_t digits = 0;
  int32_t unitCount = 0;
  char16_t units[kCUMaxDestinationUnits] = {};

  // The units of a destination: one for up to four digits (a one-byte form like <41>
  // included), every group of four for a multiple of four, else the last four digits alone.
  int32_t DestinationUnits(const char16_t** unitsOut) const {
    if (digits > 4 && digits % 4 == 0) {
      *unitsOut = units;
      return unitCount;
    }
    *unitsOut = &lastUnit;
    return 1;
  }
};

enum class TokenKind { kNone, kInvalid, kValid };

bool IsCMapSpace(char ch) {
  return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f' || ch == '\0';
}

int HexDigitValue(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return -1;
}

class CMapScanner {
 public:
  CMapScanner(const char* text, int32_t length) : p_(text), end_(text + length) {}

  bool AtEnd() const { return p_ >= end_; }
  const char* Position() const { return p_; }
  void MoveTo(const char* position) { p_ = position; }
  void Step() { ++p_; }

  // True (and moves past it) when the keyword starts at the current position.
  bool TakeKeyword(const char* keyword) {
    size_t length = std::strlen(keyword);
    if (static_cast<size_t>(end_ - p_) < length) return false;
    if (std::memcmp(p_, keyword, length) != 0) return false;
    p_ += length;
    return true;
  }

  bool Holds(const char* q, char ch) const { return q < end_ && *q == ch; }

  void SkipSpace(const char** q) const {
    while (*q < end_ && IsCMapSpace(**q)) ++*q;
  }

  // Reads the token "<...>" at q. A token ends at its '>'; a '<' or the end of the text before
  // it means there is no token at q. The token is valid when it holds hex digits (white space
  // between them allowed) and nothing else. Each token is scanned once from its own '<', so
  // reading stays linear in the text's length whatever the text holds.
  TokenKind ReadToken(const char** q, HexValue* out) const {
    const char* r = *q;
    if (r >= end_ || *r != '<') return TokenKind::kNone;
    ++r;
    HexValue value;
    char16_t unit = 0;
    bool clean = true;
    for (;; ++r) {
      if (r >= end_ || *r == '<') return TokenKind::kNone;
      if (*r == '>') break;
      if (IsCMapSpace(*r)) continue;
      int digit = HexDigitValue(*r);
      if (digit < 0) {
        clean = false;
        continue;
      }
      if (value.value > 0x0FFFFFFFu) value.tooLarge = true;
      value.value = (value.value << 4) | static_cast<uint32_t>(digit);
      value.lastUnit = static_cast<char16_t>((value.lastUnit << 4) | digit);
      unit = static_cast<char16_t>((unit << 4) | digit);
      if (value.digits < INT32_MAX) ++value.digits;
      if (value.digits % 4 == 0 && value.unitCount < kCUMaxDestinationUnits) {
        value.units[value.unitCount++] = unit;
      }
    }
    *q = r + 1;
    if (!clean || value.digits == 0) return TokenKind::kInvalid;
    *out = value;
    return TokenKind::kValid;
  }

 private:
  const char* p_;
  const char* end_;
};

bool CodeHasEntry(const HexValue& code) {
  return !code.tooLarge && code.value < static_cast<uint32_t>(kCUMapSize);
}

}  // namespace

// The map is filled by Load before it is ever read, so it is left as the memory holds it.
CUnicodeMap::CUnicodeMap()
    : baseEncoding_(kCUNoBaseEncoding),
      valid_(0),
      pages_{},
      pageCount_(0),
      sequencePages_{},
      glyphs_(nullptr),
      pool_(nullptr),
      poolUsed_(0),
      poolSize_(0) {}

CUnicodeMap::~CUnicodeMap() { FreePages(); }

void CUnicodeMap::FreePages() {
  if (pool_ != nullptr) {
    // Sequences exist only with a pool.
    for (Sequence*& page : sequencePages_) {
      if (page != nullptr) MMTrackedFree(page);
      page = nullptr;
    }
    if (glyphs_ != nullptr) MMTrackedFree(glyphs_);
    glyphs_ = nullptr;
    MMTrackedFree(pool_);
    pool_ = nullptr;
    poolUsed_ = 0;
    poolSize_ = 0;
  }
  if (pageCount_ == 0) return;
  pageCount_ = 0;
  for (uint16_t*& page : pages_) {
    if (page != nullptr) MMTrackedFree(page);
    page = nullptr;
  }
}

bool CUnicodeMap::AddToPool(const char16_t* units, int32_t count, uint32_t* offsetOut) {
  const uint32_t needed = poolUsed_ + static_cast<uint32_t>(count);
  if (count <= 0 || needed > kMaxPoolUnits) return false;
  if (needed > poolSize_) {
    uint32_t size = poolSize_ == 0 ? 256 : poolSize_;
    while (size < needed) size *= 2;
    if (size > kMaxPoolUnits) size = kMaxPoolUnits;
    auto* grown =
        static_cast<char16_t*>(MMTrackedMalloc(size * sizeof(char16_t), SRC_LINE_FILE));
    if (grown == nullptr) return false;
    if (poolUsed_ > 0) std::memcpy(grown, pool_, poolUsed_ * sizeof(char16_t));
    if (pool_ != nullptr) MMTrackedFree(pool_);
    pool_ = grown;
    poolSize_ = size;
  }
  std::memcpy(pool_ + poolUsed_, units, static_cast<size_t>(count) * sizeof(char16_t));
  *offsetOut = poolUsed_;
  poolUsed_ = needed;
  return true;
}

void CUnicodeMap::SetUnits(uint32_t code, const char16_t* units, int32_t count, uint16_t delta,
                           uint32_t* poolOffset) {
  if (code >= static_cast<uint32_t>(kCUMapSize)) return;
  if (count > 1) {
    // The units go to the pool once, for the first code that uses them.
    if (*poolOffset != UINT32_MAX || AddToPool(units, count, poolOffset)) {
      Sequence*& page = sequencePages_[code / kPageCodes];
      if (page == nullptr) {
        page = static_cast<Sequence*>(
            MMTrackedCalloc(kPageCodes, sizeof(Sequence), SRC_LINE_FILE));
      }
      if (page != nullptr) {
        page[code % kPageCodes] = {*poolOffset, static_cast<uint16_t>(count), delta};
        return;
      }
    }
  }
  // One unit, or no room for more: the code keeps the last unit.
  Set(code, static_cast<uint16_t>(units[count - 1] + delta));
}

void CUnicodeMap::Set(uint32_t code, uint16_t value) {
  if (code >= static_cast<uint32_t>(kCUMapSize)) return;
  // A later entry replaces a destination of several units.
  if (Sequence* sequences = sequencePages_[code / kPageCodes]) {
    sequences[code % kPageCodes].length = 0;
  }
  uint16_t*& page = pages_[code / kPageCodes];
  if (page == nullptr) {
    if (value == 0) return;  // 0 is no entry, as an absent page says
    page = static_cast<uint16_t*>(
        MMTrackedCalloc(kPageCodes, sizeof(uint16_t), SRC_LINE_FILE));
    if (page == nullptr) return;  // the code keeps its own value, as without an entry
    ++pageCount_;
  }
  page[code % kPageCodes] = value;
}

const char* CUnicodeMap::ScanToChar(const char* text, const char* end, char character) {
  if (text == nullptr || end == nullptr) return end;
  while (text < end && *text != character) ++text;
  return text;
}

bool CUnicodeMap::Reset() {
  FreePages();
  if (valid_ == 0) return false;
  valid_ = 0;
  baseEncoding_ = kCUNoBaseEncoding;
  return true;
}

void CUnicodeMap::SetGlyphName(uint32_t code, const char* glyphName) {
  if (valid_ == 0 || code >= 256) return;
  char16_t units[kCUMaxDestinationUnits];
  const int32_t count = CUGlyphNameToUnicode(glyphName, units, kCUMaxDestinationUnits);
  if (count == 0) return;
  uint32_t offset = 0;
  if (!AddToPool(units, count, &offset)) return;
  if (glyphs_ == nullptr) {
    glyphs_ = static_cast<Sequence*>(MMTrackedCalloc(256, sizeof(Sequence), SRC_LINE_FILE));
    if (glyphs_ == nullptr) return;
  }
  glyphs_[code] = {offset, static_cast<uint16_t>(count), 0};
}

int32_t CUnicodeMap::CopySequence(const Sequence& sequence, char16_t* out) const {
  std::memcpy(out, pool_ + sequence.offset, sequence.length * sizeof(char16_t));
  out[sequence.length - 1] = static_cast<char16_t>(out[sequence.length - 1] + sequence.lastDelta);
  return sequence.length;
}

int32_t CUnicodeMap::CMapUnits(uint32_t code, char16_t* out) const {
  // Code 65535 has no entry.
  if (code >= static_cast<uint32_t>(kCUMapSize)) return 0;
  if (const Sequence* sequences = sequencePages_[code / kPageCodes]) {
    const Sequence& sequence = sequences[code % kPageCodes];
    if (sequence.length > 0) return CopySequence(sequence, out);
  }
  const uint16_t* page = pages_[code / kPageCodes];
  if (page == nullptr || page[code % kPageCodes] == 0) return 0;
  out[0] = page[code % kPageCodes];
  return 1;
}

int32_t CUnicodeMap::MapUnits(uint16_t code, char16_t* out) const {
  if (valid_ == 0) {
    out[0] = code;
    return 1;
  }
  // A named glyph means its name's characters, unless the CMap maps the code itself.
  if (glyphs_ != nullptr && code < 256 && glyphs_[code].length > 0) {
    const int32_t count = CMapUnits(code, out);
    return count > 0 ? count : CopySequence(glyphs_[code], out);
  }
  uint16_t c = code;
  if (code < 256) {
    switch (baseEncoding_) {
      case kCUStandardEncoding: c = StandardToAnsi[code]; break;
      case kCUMacRomanEncoding: c = MacRomanToAnsi[code]; break;
      case kCUPDFDocEncoding: c = PDFDocToAnsi[code]; break;
      default: break;
    }
  }
  // The CMap is read at the translated code.
  const int32_t count = CMapUnits(c, out);
  if (count > 0) return count;
  out[0] = c;
  return 1;
}

uint16_t CUnicodeMap::Map(uint16_t code) const {
  char16_t units[kCUMaxDestinationUnits];
  const int32_t count = MapUnits(code, units);
  return units[count - 1];
}

bool CUnicodeMap::Load(const char* text, int32_t length, const char* baseEncodingName) {
  bool hasText = text != nullptr && length >= 1;
  if (!hasText && baseEncodingName == nullptr) {
    valid_ = 0;
    return false;
  }
  baseEncoding_ = kCUNoBaseEncoding;
  if (baseEncodingName != nullptr) {
    // "Standart" is the spelling this system has always matched.
    if (std::strcmp(baseEncodingName, "StandartEncoding") == 0) {
      baseEncoding_ = kCUStandardEncoding;
    } else if (std::strcmp(baseEncodingName, "MacRomanEncoding") == 0) {
      baseEncoding_ = kCUMacRomanEncoding;
    } else if (std::strcmp(baseEncodingName, "PDFDocEncoding") == 0) {
      baseEncoding_ = kCUPDFDocEncoding;
    }
  }
  FreePages();
  if (!hasText) {
    valid_ = 1;
    return true;
  }

  CMapScanner scan(text, length);
  Section section = Section::kNone;
  while (!scan.AtEnd()) {
    switch (section) {
      case Section::kNone:
        if (scan.TakeKeyword("begincodespacerange")) {
          section = Section::kCodeSpace;
        } else if (scan.TakeKeyword("beginbfrange")) {
          section = Section::kRange;
        } else if (scan.TakeKeyword("beginbfchar")) {
          section = Section::kChar;
        } else {
          scan.Step();
        }
        break;

      case Section::kCodeSpace: {
        if (scan.TakeKeyword("endcodespacerange")) {
          section = Section::kNone;
          break;
        }
        // Code-space ranges are read past and not used: every code is one 16-bit unit.
        const char* q = scan.Position();
        HexValue low, high;
        if (scan.ReadToken(&q, &low) != TokenKind::kNone) {
          scan.SkipSpace(&q);
          if (scan.ReadToken(&q, &high) != TokenKind::kNone) {
            scan.MoveTo(q);
            break;
          }
        }
        scan.Step();
        break;
      }

      case Section::kChar: {
        if (scan.TakeKeyword("endbfchar")) {
          section = Section::kNone;
          break;
        }
        // A pair of tokens is taken whole; it makes an entry when both are valid.
        const char* q = scan.Position();
        HexValue code, destination;
        TokenKind codeKind = scan.ReadToken(&q, &code);
        if (codeKind != TokenKind::kNone) {
          scan.SkipSpace(&q);
          TokenKind destinationKind = scan.ReadToken(&q, &destination);
          if (destinationKind != TokenKind::kNone) {
            if (codeKind == TokenKind::kValid && destinationKind == TokenKind::kValid &&
                CodeHasEntry(code)) {
              const char16_t* units = nullptr;
              const int32_t count = destination.DestinationUnits(&units);
              uint32_t offset = UINT32_MAX;
              SetUnits(code.value, units, count, 0, &offset);
            }
            scan.MoveTo(q);
            break;
          }
        }
        scan.Step();
        break;
      }

      case Section::kRange: {
        if (scan.TakeKeyword("endbfrange")) {
          section = Section::kNone;
          break;
        }
        const char* q = scan.Position();
        HexValue low, high, destination;
        TokenKind lowKind = scan.ReadToken(&q, &low);
        if (lowKind == TokenKind::kNone) {
          scan.Step();
          break;
        }
        scan.SkipSpace(&q);
        TokenKind highKind = scan.ReadToken(&q, &high);
        if (highKind == TokenKind::kNone) {
          scan.Step();
          break;
        }
        scan.SkipSpace(&q);
        bool codesValid = lowKind == TokenKind::kValid && highKind == TokenKind::kValid;
        // Codes beyond the map have no entries; the range stops at its last entry.
        uint32_t first = low.tooLarge ? UINT32_MAX : low.value;
        uint32_t last = high.tooLarge ? UINT32_MAX : high.value;
        if (last >= static_cast<uint32_t>(kCUMapSize)) last = kCUMapSize - 1;
        TokenKind destinationKind = scan.ReadToken(&q, &destination);
        if (destinationKind != TokenKind::kNone) {
          if (codesValid && destinationKind == TokenKind::kValid) {
            // Each later code raises the last unit of the first code's destination by one.
            const char16_t* units = nullptr;
            const int32_t count = destination.DestinationUnits(&units);
            uint32_t offset = UINT32_MAX;
            for (uint32_t c = first; c <= last && c < static_cast<uint32_t>(kCUMapSize); ++c) {
              SetUnits(c, units, count, static_cast<uint16_t>(c - first), &offset);
            }
          }
          scan.MoveTo(q);
          break;
        }
        if (!scan.Holds(q, '[')) {
          scan.Step();
          break;
        }
        // A destination array: one string per code from low on, as many as are given.
        ++q;
        uint32_t c = first;
        for (;;) {
          scan.SkipSpace(&q);
          if (scan.Holds(q, ']')) {
            ++q;
            break;
          }
          destinationKind = scan.ReadToken(&q, &destination);
          if (destinationKind == TokenKind::kNone) break;
          if (codesValid && destinationKind == TokenKind::kValid && c <= last &&
              c < static_cast<uint32_t>(kCUMapSize)) {
            const char16_t* units = nullptr;
            const int32_t count = destination.DestinationUnits(&units);
            uint32_t offset = UINT32_MAX;
            SetUnits(c, units, count, 0, &offset);
          }
          if (c != UINT32_MAX) ++c;
        }
        scan.MoveTo(q);
        break;
      }
    }
  }
  valid_ = 1;
  return true;
}
