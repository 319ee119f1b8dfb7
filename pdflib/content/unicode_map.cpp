// CUnicodeMap: base encoding tables and the bfchar/bfrange entries of a ToUnicode CMap.
// The CMap text is read with its length only: it is not terminated when it fills its buffer.
#include "pdflib/content/unicode_map.h"

#include <cstring>

#include "pdflib/memory/mm.h"

namespace {

enum class Section { kNone, kCodeSpace, kRange, kChar };

// One hexadecimal value <...> of a CMap. tooLarge marks a value beyond 32 bits (value is then
// meaningless); lastUnit is the value of its last four digits (the last UTF-16 unit of a
// destination string).
struct HexValue {
  uint32_t value = 0;
  uint16_t lastUnit = 0;
  bool tooLarge = false;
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
    int digits = 0;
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
      value.lastUnit = static_cast<uint16_t>((value.lastUnit << 4) | digit);
      ++digits;
    }
    *q = r + 1;
    if (!clean || digits == 0) return TokenKind::kInvalid;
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
CUnicodeMap::CUnicodeMap() : baseEncoding_(kCUNoBaseEncoding), valid_(0), pages_{}, pageCount_(0) {}

CUnicodeMap::~CUnicodeMap() { FreePages(); }

void CUnicodeMap::FreePages() {
  if (pageCount_ == 0) return;
  pageCount_ = 0;
  for (uint16_t*& page : pages_) {
    if (page != nullptr) MMTrackedFree(page);
    page = nullptr;
  }
}

void CUnicodeMap::Set(uint32_t code, uint16_t value) {
  if (code >= static_cast<uint32_t>(kCUMapSize)) return;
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

uint16_t CUnicodeMap::Map(uint16_t code) const {
  if (valid_ == 0) return code;
  uint16_t c = code;
  if (code < 256) {
    switch (baseEncoding_) {
      case kCUStandardEncoding: c = StandardToAnsi[code]; break;
      case kCUMacRomanEncoding: c = MacRomanToAnsi[code]; break;
      case kCUPDFDocEncoding: c = PDFDocToAnsi[code]; break;
      default: break;
    }
  }
  // Code 65535 has no entry.
  if (c < kCUMapSize) {
    const uint16_t* page = pages_[c / kPageCodes];
    if (page != nullptr && page[c % kPageCodes] != 0) return page[c % kPageCodes];
  }
  return c;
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
              Set(code.value, destination.lastUnit);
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
            for (uint32_t c = first; c <= last && c < static_cast<uint32_t>(kCUMapSize); ++c) {
              Set(c, static_cast<uint16_t>(destination.lastUnit + (c - first)));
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
            Set(c, destination.lastUnit);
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
