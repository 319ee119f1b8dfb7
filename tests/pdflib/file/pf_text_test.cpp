/*
 * Tests the file-name and text helpers. Sanitizing replaces characters not allowed in names and
 * cuts names to 90 units. The .pdf extension can be stripped, or a suffix inserted before it. PDF
 * Unicode text, which begins with the bytes FE FF followed by big-endian 16-bit units, is
 * detected, decoded and produced. Narrow-wide conversions use UTF-8, with Latin-1 fallback and '?'
 * for lone surrogates. Most helpers take a 0/1 flag saying whether the buffer is narrow or wide.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pdflib/file/pf.h"

namespace pf_text_test {

TEST(PFTextTest, SanitizeFileName) {
  struct Case {
    std::string in, out;
  };
  // The characters ':', '/', '?', '*', tab and control codes become '_', except code 21, which
  // becomes '-'. Backslash, <, >, | and " are kept, bytes of 128 and above are kept, and the
  // result is cut to 90 characters.
  const Case cases[] = {
      {"A:B/C?*", "A_B_C__"},
      {"a\tb", "a_b"},
      {std::string("x") + char(21) + "y", "x-y"},
      {std::string("\x01\x1f ok"), "__ ok"},
      {"keep\\<>|\".pdf", "keep\\<>|\".pdf"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {std::string(120, 'L'), std::string(90, 'L')},
      {std::string(90, 'E'), std::string(90, 'E')},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string name = c.in;
    PFSanitizeFileName(name.data(), 0);
    EXPECT_EQ(std::string(name.c_str()), c.out) << c.in;
  }
  std::u16string wide = u"a:b";
  wide += char16_t(21);
  wide += u"\u00e9\u4e16?";
  wide += std::u16string(100, u'w');
  PFSanitizeFileName(wide.data(), 1);
  // The input has 107 units; after replacements the first seven are "a_b-é世_", and the 90-unit cut
  // leaves 83 of the 100 'w'.
  EXPECT_EQ(std::u16string(wide.c_str()), u"a_b-\u00e9\u4e16_" + std::u16string(83, u'w'));
  PFSanitizeFileName(nullptr, 0);
}

TEST(PFTextTest, StripPdfExtension) {
  struct Case {
    const char* in;
    int result;
    const char* text;
    const char* extension;
  };
  // A ".pdf" ending in any case is removed and copied to extension, returning 1. Otherwise the
  // function returns 0, the text is unchanged and the extension is emptied, overwriting "junk".
  // "pdf" without its dot does not match.
  const Case cases[] = {
      {"a.PdF", 1, "a", ".PdF"},   {"report.pdf", 1, "report", ".pdf"}, {".pdf", 1, "", ".pdf"},
      {"a.pdfx", 0, "a.pdfx", ""}, {"ab", 0, "ab", ""},                 {"pdf", 0, "pdf", ""},
      {"a_pdf", 0, "a_pdf", ""},   {"", 0, "", ""},
  };
  for (const auto& c : cases) {
    char text[32];
    char extension[8] = "junk";
    std::strcpy(text, c.in);
    EXPECT_EQ(PFStripPdfExtension(text, extension, 0), c.result) << c.in;
    EXPECT_STREQ(text, c.text) << c.in;
    EXPECT_STREQ(extension, c.extension) << c.in;
  }
  char16_t wide[16] = u"x.PDF";
  char16_t wideExtension[8];
  EXPECT_EQ(PFStripPdfExtension(wide, wideExtension, 1), 1);
  EXPECT_EQ(std::u16string(wide), u"x");
  EXPECT_EQ(std::u16string(wideExtension), u".PDF");
  char plain[16] = "y.pdf";
  // The extension buffer may be null when only the stripped text is wanted.
  EXPECT_EQ(PFStripPdfExtension(plain, nullptr, 0), 1);
  EXPECT_STREQ(plain, "y");
}

TEST(PFTextTest, InsertBeforeExtension) {
  struct Case {
    const char* text;
    const char* suffix;
    const char* out;
  };
  // Only a .pdf ending counts as an extension here, so "notes.txt" gets the suffix at its end. An
  // empty suffix changes nothing.
  const Case cases[] = {
      {"report.PDF", "_2", "report_2.PDF"},
      {"notes.txt", "_2", "notes.txt_2"},
      {"a.pdf", "", "a.pdf"},
      {"", "_1", "_1"},
  };
  for (const auto& c : cases) {
    char text[64];
    std::strcpy(text, c.text);
    PFInsertBeforeExtension(c.suffix, text, 0);
    EXPECT_STREQ(text, c.out) << c.text;
  }
  char16_t wide[32] = u"\u00e9.pdf";
  PFInsertBeforeExtension(u"_10", wide, 1);
  EXPECT_EQ(std::u16string(wide), u"\u00e9_10.pdf");
}

TEST(PFTextTest, UnicodeTextDetectionAndDecoding) {
  // True only when the first two bytes are FE then FF; the reversed order, a lone FE and null all
  // give 0.
  EXPECT_EQ(PFIsUnicodeText(reinterpret_cast<const unsigned char*>("\xfe\xff\x00\x41")), 1);
  EXPECT_EQ(PFIsUnicodeText(reinterpret_cast<const unsigned char*>("\xff\xfe")), 0);
  EXPECT_EQ(PFIsUnicodeText(reinterpret_cast<const unsigned char*>("\xfe")), 0);
  EXPECT_EQ(PFIsUnicodeText(nullptr), 0);

  struct Case {
    std::vector<unsigned char> bytes;
    std::u16string out;
  };
  // After the two mark bytes, pairs form big-endian units. An odd last byte becomes a high byte
  // with a zero low byte: 0x12 gives U+1200, and 0x00 gives a zero unit, counted. The terminator
  // goes at out[count], and output never reaches index byteLength.
  const Case cases[] = {
      {{0xFE, 0xFF, 0x00, 0x41, 0x00, 0x62}, u"Ab"},
      {{0xFE, 0xFF, 0x4E, 0x16, 0x00}, std::u16string{char16_t(0x4E16), char16_t(0)}},  // odd last byte: high byte only
      {{0xFE, 0xFF, 0x00, 0x41, 0x12}, u"A\u1200"},
      {{0xFE, 0xFF}, u""},
      {{0xFE}, u""},
  };
  for (const auto& c : cases) {
    std::vector<char16_t> out(c.bytes.size() + 4, u'#');
    const int32_t count =
        PFUnicodeTextToWide(out.data(), c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
    EXPECT_EQ(std::u16string(out.data(), count), c.out);
    EXPECT_EQ(out[count], u'\0');
    EXPECT_EQ(out[c.bytes.size()], u'#');  // nothing written beyond byteLength units
  }
  char16_t untouched = u'#';
  // With zero length nothing is written, not even a terminator.
  EXPECT_EQ(PFUnicodeTextToWide(&untouched, reinterpret_cast<const unsigned char*>("x"), 0), 0);
  EXPECT_EQ(untouched, u'#');
}

TEST(PFTextTest, AnsiToWideDecodesUtf8WithLatin1Fallback) {
  struct Case {
    const char* narrow;
    std::u16string wide;
  };
  // A lone byte that is not valid UTF-8, such as 0xE9, is taken as its Latin-1 code point. A
  // 4-byte sequence becomes a surrogate pair and counts as two units. The return value is the unit
  // count, and at most length+1 units are written.
  const Case cases[] = {
      {"\xe9", u"\u00e9"},
      {"caf\xc3\xa9", u"caf\u00e9"},
      {"a\xff\xfe", u"a\u00ff\u00fe"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},
      {"", u""},
  };
  for (const auto& c : cases) {
    const size_t length = std::strlen(c.narrow);
    std::vector<char16_t> out(length + 2, u'#');
    EXPECT_EQ(PFAnsiToWide(out.data(), c.narrow), static_cast<int32_t>(c.wide.size()));
    EXPECT_EQ(std::u16string(out.data()), c.wide);
    EXPECT_EQ(out[length + 1], u'#');
  }
}

TEST(PFTextTest, WideToAnsiEncodesUtf8) {
  struct Case {
    std::u16string wide;
    std::string narrow;
  };
  const Case cases[] = {
      {u"abc", "abc"},
      {u"\u00e9", "\xc3\xa9"},
      {u"\U0001F600", "\xf0\x9f\x98\x80"},
      {std::u16string{u'a', char16_t(0xD800), u'b'}, "a?b"},
      {std::u16string{char16_t(0xDC01)}, "?"},
  };
  for (const auto& c : cases) {
    char out[16];
    PFWideToAnsi(c.wide.c_str(), out);
    EXPECT_EQ(std::string(out), c.narrow);
  }
}

TEST(PFTextTest, BoundedWideToAnsiNeverCutsACharacter) {
  struct Case {
    int32_t size;
    std::string out;
  };
  const std::u16string wide = u"a\u00e9\u20ac\U0001F600";  // 1 + 2 + 3 + 4 bytes
  // Size includes the terminator, and a character is written only if it fits whole. Size 3 gives
  // "a", because "é" needs two bytes plus the terminator; size 7 = 1 + 2 + 3 + 1 fits through the
  // euro sign. out[size] must stay '#'.
  const Case cases[] = {{1, ""}, {2, "a"}, {3, "a"}, {4, "a\xc3\xa9"}, {6, "a\xc3\xa9"},
                        {7, "a\xc3\xa9\xe2\x82\xac"}, {10, "a\xc3\xa9\xe2\x82\xac"},
                        {11, "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80"}};
  for (const auto& c : cases) {
    char out[16];
    std::memset(out, '#', sizeof out);
    PFWideToAnsiN(wide.c_str(), out, c.size);
    EXPECT_EQ(std::string(out), c.out) << c.size;
    EXPECT_EQ(out[c.size], '#') << c.size;
  }
}

TEST(PFTextTest, WideToAnsiLowKeepsTheLowByte) {
  char out[8];
  PFWideToAnsiLow(u"A\u00e9\u4e16", out);
  // Each unit keeps only its low byte, so U+4E16 becomes 0x16.
  EXPECT_EQ(std::string(out), "A\xe9\x16");
}

TEST(PFTextTest, WideToUnicodeText) {
  unsigned char bytes[16];
  std::memset(bytes, 0xCC, sizeof bytes);
  int32_t count = 0;
  PFWideToUnicodeText(u"Ab", bytes, &count);
  EXPECT_EQ(count, 6);
  // The output is the FE FF mark, big-endian units, then two zero bytes. The count of 6 excludes
  // that terminator, the 0xCC after it shows nothing more is written, and empty text gives 2 for
  // the mark alone.
  const unsigned char expected[] = {0xFE, 0xFF, 0x00, 0x41, 0x00, 0x62, 0x00, 0x00, 0xCC};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
  PFWideToUnicodeText(u"", bytes, &count);
  EXPECT_EQ(count, 2);
}

}  // namespace pf_text_test
