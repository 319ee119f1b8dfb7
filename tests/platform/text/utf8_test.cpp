/*
 * Checks conversion between UTF-16 and UTF-8 in both directions. Toward UTF-8, each unpaired
 * surrogate becomes one '?'. Toward UTF-16, any byte that does not begin a well-formed, shortest,
 * in-range sequence is read as one Latin-1 character. This includes overlong forms, encoded
 * surrogates, values above 10FFFF, cut sequences and stray continuation bytes. Valid text makes
 * the round trip unchanged.
 */
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

namespace utf8_test {

struct ToUtf8Case {
  const char* name;
  std::u16string wide;
  std::string narrow;
};

TEST(Utf8Test, Utf16ToUtf8) {
  const ToUtf8Case cases[] = {
      {"ascii", u"abc", "abc"},
      {"latin1", u"\u00e9", "\xc3\xa9"},
      {"bmp", u"\u20ac", "\xe2\x82\xac"},
      {"pair", u"\U0001F600", "\xf0\x9f\x98\x80"},
      {"lone high", std::u16string{u'a', char16_t(0xD800), u'b'}, "a?b"},
      {"lone low", std::u16string{char16_t(0xDC00), u'x'}, "?x"},
      {"high at end", std::u16string{u'x', char16_t(0xDBFF)}, "x?"},
      {"swapped pair", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, "??"},
  };
  // Each failure is tagged with the row's name, so the broken case can be read straight from the
  // output.
  for (const auto& c : cases) EXPECT_EQ(PlatformUtf16ToUtf8(c.wide), c.narrow) << c.name;
}

struct ToUtf16Case {
  const char* name;
  std::string narrow;
  std::u16string wide;
};

TEST(Utf8Test, Utf8ToUtf16TakesInvalidBytesAsLatin1) {
  const ToUtf16Case cases[] = {
      {"ascii", "abc", u"abc"},
      {"two bytes", "\xc3\xa9", u"\u00e9"},
      {"lone e9", "\xe9", u"\u00e9"},
      {"lone e9 before ascii", "caf\xe9!", u"caf\u00e9!"},
      {"four bytes", "\xf0\x9f\x98\x80", u"\U0001F600"},
      {"overlong slash", "\xc0\xaf", std::u16string{char16_t(0xC0), char16_t(0xAF)}},
      {"encoded surrogate", "\xed\xa0\x80",
       std::u16string{char16_t(0xED), char16_t(0xA0), char16_t(0x80)}},
      {"above 10FFFF", "\xf4\x90\x80\x80",
       std::u16string{char16_t(0xF4), char16_t(0x90), char16_t(0x80), char16_t(0x80)}},
      {"cut sequence", "\xe2\x82", std::u16string{char16_t(0xE2), char16_t(0x82)}},
      {"stray continuation", "\x80x", std::u16string{char16_t(0x80), u'x'}},
  };
  for (const auto& c : cases) {
    const std::u16string wide = PlatformUtf8ToUtf16(c.narrow);
    EXPECT_EQ(wide, c.wide) << c.name;
    // The output never has more units than the input has bytes. A valid sequence of 2 to 4 bytes
    // gives one or two units, and a byte read as Latin-1 gives exactly one.
    EXPECT_LE(wide.size(), c.narrow.size()) << c.name;
  }
}

TEST(Utf8Test, RoundTripOfValidText) {
  const std::u16string text = u"Gr\u00fc\u00dfe \u4e16\u754c \U0001F600 end";
  EXPECT_EQ(PlatformUtf8ToUtf16(PlatformUtf16ToUtf8(text)), text);
}

}  // namespace utf8_test
