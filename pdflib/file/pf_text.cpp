// File-name helpers and text conversions between narrow (UTF-8), UTF-16 and byte-order-marked
// UTF-16BE text.
#include <cstring>
#include <string>

#include "pdflib/file/pf.h"
#include "platform/text/utf8.h"

namespace {

// Sanitized names longer than this many units are cut to it.
constexpr size_t kSanitizedMaxChars = 90;

// Has no bound: the text must be terminated.
template <typename Char>
size_t TextLength(const Char* text) {
  size_t length = 0;
  while (text[length] != 0) ++length;
  return length;
}

template <typename Char>
int LowerAscii(Char c) {
  return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// Matches ".pdf" at the end in any letter case, such as ".PDF". On a match it copies those four
// units and a terminator to extensionOut (which needs 5 units), ends text at the dot and returns
// 1. A text under 4 units, or any other ending, returns 0 and leaves extensionOut empty.
template <typename Char>
int StripPdfExtension(Char* text, Char* extensionOut) {
  if (extensionOut != nullptr) extensionOut[0] = 0;
  if (text == nullptr) return 0;
  const size_t length = TextLength(text);
  if (length < 4) return 0;
  Char* extension = text + length - 4;
  if (extension[0] != '.' || LowerAscii(extension[1]) != 'p' || LowerAscii(extension[2]) != 'd' ||
      LowerAscii(extension[3]) != 'f') {
    return 0;
  }
  if (extensionOut != nullptr) {
    std::memcpy(extensionOut, extension, 4 * sizeof(Char));
    extensionOut[4] = 0;
  }
  extension[0] = 0;
  return 1;
}

// For example, "report.PDF" with "_1" becomes "report_1.PDF". Without a ".pdf" ending the suffix
// is simply appended. text must have room for the suffix.
template <typename Char>
void InsertBeforeExtension(const Char* suffix, Char* text) {
  if (suffix == nullptr || text == nullptr) return;
  Char extension[5];
  StripPdfExtension(text, extension);
  Char* end = text + TextLength(text);
  const size_t suffixLength = TextLength(suffix);
  std::memmove(end, suffix, suffixLength * sizeof(Char));
  end += suffixLength;
  // All 5 units are copied: the saved extension with its terminator, or an empty one whose first
  // unit ends the text.
  std::memcpy(end, extension, 5 * sizeof(Char));
}

// Unit 21 becomes '-', while '*', '/', ':', '?' and every other unit below 32 become '_'. Names
// over 90 units are then cut to 90.
template <typename Char>
void SanitizeFileName(Char* name) {
  if (name == nullptr) return;
  size_t i = 0;
  for (; name[i] != 0; ++i) {
    const Char c = name[i];
    if (c == 21) {
      name[i] = '-';
    } else if (c == '*' || c == '/' || c == ':' || c == '?' || c < 32) {
      name[i] = '_';
    }
  }
  if (i > kSanitizedMaxChars) name[kSanitizedMaxChars] = 0;
}

}  // namespace

int PFStripPdfExtension(void* text, void* extensionOut, int wide) {
  if (wide) {
    return StripPdfExtension(static_cast<char16_t*>(text), static_cast<char16_t*>(extensionOut));
  }
  return StripPdfExtension(static_cast<char*>(text), static_cast<char*>(extensionOut));
}

void PFInsertBeforeExtension(const void* suffix, void* text, int wide) {
  if (wide) {
    InsertBeforeExtension(static_cast<const char16_t*>(suffix), static_cast<char16_t*>(text));
  } else {
    InsertBeforeExtension(static_cast<const char*>(suffix), static_cast<char*>(text));
  }
}

void PFSanitizeFileName(void* name, int wide) {
  if (wide) {
    SanitizeFileName(static_cast<char16_t*>(name));
  } else {
    // Bytes are unsigned here: UTF-8 bytes of 128 and above are not control characters.
    SanitizeFileName(static_cast<unsigned char*>(name));
  }
}

// Reads two bytes without any length, so bytes must hold at least two.
int PFIsUnicodeText(const unsigned char* bytes) {
  return bytes != nullptr && bytes[0] == 0xFE && bytes[1] == 0xFF ? 1 : 0;
}

// Always starts at byte 2, past the marker, and pairs bytes big-endian. An odd last byte becomes a
// high byte with a zero low byte. For example, FE FF 00 41 42 gives 0x0041 and 0x4200 and returns
// 2. First it zeroes byteLength units, so wideOut must hold that many.
int32_t PFUnicodeTextToWide(char16_t* wideOut, const unsigned char* bytes, int32_t byteLength) {
  if (wideOut == nullptr || byteLength <= 0) return 0;
  std::memset(wideOut, 0, static_cast<size_t>(byteLength) * sizeof(char16_t));
  if (bytes == nullptr) return 0;
  int32_t count = 0;
  int32_t i = 2;
  for (; i + 1 < byteLength; i += 2) {
    wideOut[count++] = static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1]);
  }
  if (i < byteLength) wideOut[count++] = static_cast<char16_t>(bytes[i] << 8);
  return count;
}

// Zeroes length + 1 units first, so wideOut must hold at least that many. Returns the count of
// UTF-16 units.
int32_t PFAnsiToWide(char16_t* wideOut, const char* narrow) {
  if (wideOut == nullptr) return 0;
  if (narrow == nullptr) {
    wideOut[0] = u'\0';
    return 0;
  }
  const size_t length = std::strlen(narrow);
  std::memset(wideOut, 0, (length + 1) * sizeof(char16_t));
  const std::u16string wide = PlatformUtf8ToUtf16(std::string_view(narrow, length));
  std::memcpy(wideOut, wide.data(), wide.size() * sizeof(char16_t));
  return static_cast<int32_t>(wide.size());
}

// Has no bound: narrowOut must hold the whole UTF-8 text and its terminator.
void PFWideToAnsi(const char16_t* wide, char* narrowOut) {
  if (narrowOut == nullptr) return;
  const std::string narrow = wide != nullptr ? PlatformUtf16ToUtf8(wide) : std::string();
  std::memcpy(narrowOut, narrow.c_str(), narrow.size() + 1);
}

// Copies whole UTF-8 sequences only, stopping before any sequence that would pass size - 1 bytes.
// For example, "aé" (61 C3 A9) with size 3 stops after 'a', because the next sequence ends at byte
// 3, beyond 2.
void PFWideToAnsiN(const char16_t* wide, char* narrowOut, int32_t size) {
  if (narrowOut == nullptr || size < 1) return;
  const std::string narrow = wide != nullptr ? PlatformUtf16ToUtf8(wide) : std::string();
  size_t count = 0;
  while (count < narrow.size()) {
    size_t next = count + 1;
    while (next < narrow.size() && (static_cast<unsigned char>(narrow[next]) & 0xC0) == 0x80) {
      ++next;
    }
    if (next > static_cast<size_t>(size) - 1) break;
    count = next;
  }
  std::memcpy(narrowOut, narrow.data(), count);
  narrowOut[count] = '\0';
}

// Keeps only the low byte of each unit, with no conversion, so U+0141 becomes 0x41.
void PFWideToAnsiLow(const char16_t* wide, char* narrowOut) {
  if (narrowOut == nullptr) return;
  size_t i = 0;
  if (wide != nullptr) {
    for (; wide[i] != u'\0'; ++i) narrowOut[i] = static_cast<char>(wide[i] & 0xFF);
  }
  narrowOut[i] = '\0';
}

// Writes FE FF, then each unit big-endian, then two zero bytes. The count includes the marker but
// not the zeros. For example, "A" gives FE FF 00 41 00 00 with a count of 4, so bytesOut needs 2 *
// length + 4 bytes.
void PFWideToUnicodeText(const char16_t* wide, unsigned char* bytesOut, int32_t* countOut) {
  if (bytesOut == nullptr) return;
  const size_t length = wide != nullptr ? TextLength(wide) : 0;
  bytesOut[0] = 0xFE;
  bytesOut[1] = 0xFF;
  for (size_t i = 0; i < length; ++i) {
    bytesOut[2 + 2 * i] = static_cast<unsigned char>(wide[i] >> 8);
    bytesOut[3 + 2 * i] = static_cast<unsigned char>(wide[i] & 0xFF);
  }
  bytesOut[2 + 2 * length] = 0;
  bytesOut[3 + 2 * length] = 0;
  if (countOut != nullptr) *countOut = static_cast<int32_t>(2 * length + 2);
}
