// Glyph names to Unicode: the generated standard glyph list and the name forms around it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pdflib/content/glyph_names.h"

namespace glyph_names_test {

std::u16string Units(const char* name, int32_t capacity = 32) {
  char16_t out[64] = {};
  const int32_t count = CUGlyphNameToUnicode(name, out, capacity);
  return std::u16string(out, static_cast<size_t>(count));
}

TEST(GlyphNames, ListIsSortedForItsSearch) {
  ASSERT_GT(kCUGlyphListSize, 4000);
  for (int32_t i = 1; i < kCUGlyphListSize; ++i) {
    const char* before = CUGlyphListName(kCUGlyphList[i - 1]);
    const char* name = CUGlyphListName(kCUGlyphList[i]);
    ASSERT_LT(std::strcmp(before, name), 0) << before << " before " << name;
  }
  // The first and last names are found too.
  EXPECT_FALSE(Units(CUGlyphListName(kCUGlyphList[0])).empty());
  EXPECT_FALSE(Units(CUGlyphListName(kCUGlyphList[kCUGlyphListSize - 1])).empty());
}

// Every name of the list, in order, with the characters it maps to, folded into one FNV-1a
// digest: the figure is that of the table as it was when its names were pointers, so a change of
// the table's layout or of its generator that moves a single name or character shows here.
TEST(GlyphNames, EveryNameMapsAsTheListAlwaysHas) {
  uint64_t digest = 1469598103934665603ull;
  auto fold = [&digest](unsigned value) {
    digest ^= value;
    digest *= 1099511628211ull;
  };
  for (int32_t i = 0; i < kCUGlyphListSize; ++i) {
    const char* name = CUGlyphListName(kCUGlyphList[i]);
    for (const char* at = name; *at != '\0'; ++at) fold(static_cast<unsigned char>(*at));
    fold(0);
    char16_t out[16];
    const int32_t count = CUGlyphNameToUnicode(name, out, 16);
    fold(static_cast<unsigned>(count));
    for (int32_t k = 0; k < count; ++k) {
      fold(out[k] & 0xFFu);
      fold(static_cast<unsigned>(out[k]) >> 8);
    }
  }
  EXPECT_EQ(kCUGlyphListSize, 4281);
  EXPECT_EQ(digest, 0x0032b24f941f8952ull);
}

TEST(GlyphNames, NamesAndTheirCharacters) {
  struct Case {
    const char* name;
    std::u16string expected;
  };
  const Case cases[] = {
      {"A", u"A"},
      {"germandbls", u"\u00DF"},
      {"quoteright", u"\u2019"},
      {"Euro", u"\u20AC"},
      {"alpha", u"\u03B1"},
      {"dalethatafpatah", u"\u05D3\u05B2"},  // an entry of several characters
      // The list's ligatures come out as their letters.
      {"fi", u"fi"},
      {"fl", u"fl"},
      {"ff", u"ff"},
      {"ffi", u"ffi"},
      {"ffl", u"ffl"},
      // uniXXXX: one or more characters; a ligature asked for by its code stays one.
      {"uni00E9", u"\u00E9"},
      {"uni00660069", u"fi"},
      {"uniFB01", u"\uFB01"},
      {"uni00e9", u"\u00E9"},
      {"uniD83D", u""},  // a surrogate is no character
      {"uni00E", u""},
      {"uni00G9", u""},
      // uXXXX to uXXXXXX: one code point, beyond 16 bits as a surrogate pair.
      {"u00E9", u"\u00E9"},
      {"u1F600", u"\U0001F600"},
      {"u10FFFF", u"\U0010FFFF"},
      {"u110000", u""},
      {"uD800", u""},
      {"u12", u""},
      {"u1234567", u""},
      // Ligatures of components and variant suffixes.
      {"f_f_i", u"ffi"},
      {"T_h", u"Th"},
      {"f_uni0069", u"fi"},
      {"a.sc", u"a"},
      {"f_i.alt", u"fi"},
      {"A_unknown_B", u"AB"},
      // Names of no character.
      {".notdef", u""},
      {"", u""},
      {"g123", u""},
      {"_", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Units(c.name), c.expected) << c.name;
  EXPECT_EQ(CUGlyphNameToUnicode(nullptr, nullptr, 4), 0);
}

TEST(GlyphNames, OutputKeepsWholeCharactersWithinItsRoom) {
  EXPECT_EQ(Units("ffi", 2), u"");          // the ligature's letters come whole or not at all
  EXPECT_EQ(Units("A_ffi", 3), u"A");       // ... and nothing after one that did not fit
  EXPECT_EQ(Units("A_ffi_B", 3), u"A");
  EXPECT_EQ(Units("u1F600", 1), u"");       // a surrogate pair is never cut
  EXPECT_EQ(Units("uni004100420043", 2), u"AB");
  EXPECT_EQ(Units("A", 0), u"");
  // A very long name cannot overrun anything.
  const std::string longName = "uni" + std::string(400, '0') + "_" + std::string(300, 'f');
  EXPECT_EQ(Units(longName.c_str()), u"");
}

}  // namespace glyph_names_test
