// Page fonts: the slots loaded from the resources, Tf, and the mapping of shown text through
// the selected font's map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdflib/content/cp_source.h"
#include "pdflib/content/page_fonts.h"
#include "tests/pdflib/content/text_source_fixture.h"

namespace page_fonts_test {

using cptest::Item;
using cptest::MemoryPage;
using cptest::Parsed;
using cptest::QuietReports;

std::string CharMap(const std::string& code, const std::string& destination) {
  return "beginbfchar <" + code + "> <" + destination + "> endbfchar";
}

std::vector<std::u16string> Texts(const Parsed& parsed) {
  std::vector<std::u16string> texts;
  for (const Item& item : parsed.Items()) texts.push_back(item.text);
  return texts;
}

TEST(PageFonts, TextIsMappedThroughTheSelectedFont) {
  MemoryPage page;
  const std::string lower = CharMap("0041", "0061");
  page.AddFont("F1", "", &lower);
  page.AddFont("F2", "MacRomanEncoding");
  page.AddFont("F3", "WinAnsiEncoding");
  Parsed parsed;
  page.Parse(
      "BT /F1 12 Tf (A) Tj /F2 12 Tf (\\216A) Tj <8E> Tj /F3 9 Tf (\\216) Tj "
      "/Missing 9 Tf (A) Tj ET",
      &parsed);
  ASSERT_EQ(parsed.error, 0u);
  EXPECT_EQ(Texts(parsed), (std::vector<std::u16string>{u"a", u"\u00E9A", u"\u00E9", u"\u008E",
                                                        u"a"}));
}

TEST(PageFonts, SavedStatesKeepTheirFont) {
  MemoryPage page;
  const std::string toB = CharMap("0041", "0042");
  const std::string toC = CharMap("0041", "0043");
  page.AddFont("F1", "", &toB);
  page.AddFont("F2", "", &toC);
  Parsed parsed;
  page.Parse("BT /F2 1 Tf q /F1 1 Tf (A) Tj Q (A) Tj ET", &parsed);
  ASSERT_EQ(parsed.error, 0u);
  EXPECT_EQ(Texts(parsed), (std::vector<std::u16string>{u"B", u"C"}));
}

TEST(PageFonts, OnlyTheFirstTenFontsGetSlots) {
  MemoryPage page;
  std::vector<std::string> maps;
  for (int i = 0; i < 12; ++i) {
    char destination[8];
    std::snprintf(destination, sizeof destination, "%04X", 0x61 + i);
    maps.push_back(CharMap("0041", destination));
  }
  for (int i = 0; i < 12; ++i) page.AddFont("F" + std::to_string(i), "", &maps[i]);
  Parsed parsed;
  page.Parse("BT /F9 1 Tf (A) Tj /F10 1 Tf (A) Tj /F11 1 Tf (A) Tj /F3 1 Tf (A) Tj ET", &parsed);
  ASSERT_EQ(parsed.error, 0u);
  // F10 and F11 have no slot: Tf selects slot 0 (F0, mapping A to a).
  EXPECT_EQ(Texts(parsed), (std::vector<std::u16string>{u"j", u"a", u"a", u"d"}));
}

TEST(PageFonts, FontsThatCannotBeReadAreSkippedOrMappedByEncoding) {
  MemoryPage page;
  const std::string upper = CharMap("0061", "0041");
  page.AddFont("Plain");
  page.AddFont("Broken", "", &upper);
  page.resources().fonts.back().entryFails = true;
  page.AddFont("Unnamed", "MacRomanEncoding", &upper);
  page.resources().fonts.back().nameFits = false;
  page.AddFont("Mapped", "", &upper);
  Parsed parsed;
  page.Parse("BT /Broken 1 Tf (a) Tj /Unnamed 1 Tf (a) Tj /Mapped 1 Tf (a) Tj ET", &parsed);
  ASSERT_EQ(parsed.error, 0u);
  // Broken and Unnamed are not selectable (slot 0, which maps nothing); Mapped is slot 3.
  EXPECT_EQ(Texts(parsed), (std::vector<std::u16string>{u"a", u"a", u"A"}));
  ASSERT_NE(parsed.context(), nullptr);
  // The fonts are reset once the page is interpreted: the items hold mapped text.
  for (int i = 0; i < kCPMaxFonts; ++i) {
    EXPECT_FALSE(parsed.context()->characterMaps[i].IsValid());
    EXPECT_EQ(parsed.context()->fontNames[i][0], '\0');
  }
}

TEST(PageFonts, SlotsAfterLoading) {
  MemoryPage page;
  const std::string upper = CharMap("0061", "0041");
  page.AddFont("Plain");
  page.AddFont("Broken", "", &upper);
  page.resources().fonts.back().entryFails = true;
  page.AddFont("Unnamed", "MacRomanEncoding", &upper);
  page.resources().fonts.back().nameFits = false;
  page.AddFont("Mapped", "PDFDocEncoding", &upper);
  page.AddFont(std::string(127, 'L'));
  Parsed parsed;
  page.Parse("", &parsed);
  ASSERT_EQ(parsed.error, 0u);
  CPParseContext context = parsed.context();
  CPLoadPageFonts(&context);
  EXPECT_STREQ(context->fontNames[0], "Plain");
  EXPECT_TRUE(context->characterMaps[0].IsValid()) << "a font without CMap or encoding is valid";
  EXPECT_EQ(context->characterMaps[0].BaseEncoding(), kCUNoBaseEncoding);
  EXPECT_STREQ(context->fontNames[1], "");
  EXPECT_FALSE(context->characterMaps[1].IsValid());
  EXPECT_STREQ(context->fontNames[2], "");
  EXPECT_TRUE(context->characterMaps[2].IsValid());
  EXPECT_EQ(context->characterMaps[2].BaseEncoding(), kCUMacRomanEncoding);
  EXPECT_EQ(context->characterMaps[2].Map(0x61), 0x61) << "its CMap is not read";
  EXPECT_STREQ(context->fontNames[3], "Mapped");
  EXPECT_EQ(context->characterMaps[3].Map(0x61), 0x41);
  EXPECT_EQ(context->characterMaps[3].BaseEncoding(), kCUPDFDocEncoding);
  EXPECT_EQ(std::string(context->fontNames[4]), std::string(127, 'L'));

  CPSelectFont("Mapped", &context);
  EXPECT_EQ(context->currentFont, 3);
  EXPECT_EQ(CPMapCode(context, 0x61), 0x41);
  CPSelectFont(std::string(127, 'L').c_str(), &context);
  EXPECT_EQ(context->currentFont, 4);
  CPSelectFont((std::string(127, 'L') + "X").c_str(), &context);
  EXPECT_EQ(context->currentFont, 0) << "a longer name is another name";
  CPSelectFont("mapped", &context);
  EXPECT_EQ(context->currentFont, 0) << "names are case-sensitive";

  CPResetFonts(&context);
  for (int i = 0; i < kCPMaxFonts; ++i) EXPECT_FALSE(context->characterMaps[i].IsValid());
  EXPECT_EQ(context->currentFont, 0);
  EXPECT_EQ(CPMapCode(context, 0x61), 0x61);
}

TEST(PageFonts, LongCMapIsReadOnlyToItsLimit) {
  MemoryPage page;
  const std::string pad(kCPMaxCMapBytes - 30, ' ');
  // The first entry ends well inside the limit, the second crosses it, the third lies beyond.
  const std::string cmap = pad + "beginbfchar <41> <61>\n<42> <0062>\n<43> <0063> endbfchar";
  ASSERT_GT(cmap.size(), static_cast<size_t>(kCPMaxCMapBytes));
  page.AddFont("F1", "", &cmap);
  Parsed parsed;
  page.Parse("BT /F1 1 Tf (ABC) Tj ET", &parsed);
  ASSERT_EQ(parsed.error, 0u);
  EXPECT_EQ(Texts(parsed), (std::vector<std::u16string>{u"aBC"}));
}

// Codes that mean several units (a ligature's glyph name, a CMap destination of several units)
// lengthen the item's text in place of the one code; the item keeps its one position.
TEST(PageFonts, LigaturesOfDifferencesAndCMapsBecomeTheirLetters) {
  MemoryPage page;
  page.AddFont("F1");
  page.SetDifferences({{1, "fi"}, {2, "fl"}, {3, "ffi"}, {4, "germandbls"}, {300, "A"}, {-1, "B"}});
  const std::string cmap =
      "beginbfchar <01> <00660069> <02> <D83DDE00> endbfchar "
      "beginbfrange <10> <11> <00660066> endbfrange";
  page.AddFont("F2", "", &cmap);
  page.SetDifferences({{1, "x"}, {3, "ffl"}});
  Parsed parsed;
  page.Parse(
      "BT /F1 9 Tf 72 700 Td (De\\001nition) Tj [(Au\\002age) -500 (e\\003cient)] TJ "
      "<5765690469> Tj /F2 9 Tf (\\001rst\\002) Tj [(o\\020en) (\\021) (Ba\\003e)] TJ ET",
      &parsed);
  ASSERT_EQ(parsed.error, 0u);
  EXPECT_EQ(Texts(parsed),
            (std::vector<std::u16string>{u"Definition", u"Auflage efficient", u"Wei\u00DFi",
                                         u"first\U0001F600", u"offenfgBaffle"}));
  const std::vector<Item> items = parsed.Items();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].x, items[1].x);  // no glyph advances more than once: no position moves
  EXPECT_EQ(items[0].y, items[1].y);
}

// A string of codes that each mean three units grows to the longest text an item holds, and no
// further, cut between whole destinations.
TEST(PageFonts, LengthenedTextStopsAtTheItemLimit) {
  MemoryPage page;
  const std::string cmap = "beginbfchar <78> <006600660069> endbfchar";
  page.AddFont("F1", "", &cmap);
  Parsed parsed;
  page.Parse("BT /F1 1 Tf (" + std::string(131071, 'x') + ") Tj (AxB) Tj ET", &parsed);
  ASSERT_EQ(parsed.error, 0u);
  const std::vector<Item> items = parsed.Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].byteLength, 262140u);  // 43690 destinations of six bytes
  EXPECT_EQ(items[0].text.substr(items[0].text.size() - 6), u"ffiffi");
  EXPECT_EQ(items[1].text, u"AffiB");
}

TEST(PageFonts, NullArgumentsChangeNothing) {
  CPLoadPageFonts(nullptr);
  CPResetFonts(nullptr);
  CPSelectFont("F1", nullptr);
  CPParseContext none = nullptr;
  CPLoadPageFonts(&none);
  CPResetFonts(&none);
  CPSelectFont("F1", &none);
  EXPECT_EQ(CPMapCode(nullptr, 0x41), 0x41);
}

// ToUnicode CMaps found in the wild are handed over as fonts of a page: broken ones only lose
// their own entries.
TEST(PageFonts, HostileCMapsFailNoPage) {
  QuietReports quiet;
  const std::vector<std::string> cmaps = {
      "beginbfrange <0000> <FFFF> [" + std::string(70000, '<'),
      "beginbfchar " + std::string(65536, '<'),
      "beginbfrange <0041> <0041> <",
      std::string(65536, '\0'),
      "beginbfrange <FFFFFFFF> <0> <41> endbfrange beginbfchar <41> <0061> endbfchar",
  };
  for (const std::string& cmap : cmaps) {
    MemoryPage page;
    page.AddFont("F1", "", &cmap);
    Parsed parsed;
    page.Parse("BT /F1 1 Tf (A) Tj ET", &parsed);
    EXPECT_EQ(parsed.error, 0u);
    EXPECT_EQ(parsed.Items().size(), 1u);
  }
}

}  // namespace page_fonts_test

// The walk of a /Differences array: a number sets the next name's code, each name takes the
// next code, an entry of another kind (a string, an unreadable reference) is passed over; only
// codes 0..255 are named, and a name before any number has no code.
TEST(PageFonts, DifferencesWalkPassesOverEntriesOfAnotherKind) {
  std::vector<std::pair<int32_t, std::string>> taken;
  CPDifferencesWalk walk(
      [](void* data, int32_t code, const char* name) {
        static_cast<std::vector<std::pair<int32_t, std::string>>*>(data)->push_back({code, name});
      },
      &taken);
  walk.Name("early");
  walk.Number(65);
  walk.Name("A");
  walk.Other();
  walk.Name("B");
  walk.Name(nullptr);  // unreadable, yet it takes its code
  walk.Name("D");
  walk.Number(300);
  walk.Name("high");
  walk.Number(255);
  walk.Name("last");
  walk.Name("beyond");
  EXPECT_EQ(taken, (std::vector<std::pair<int32_t, std::string>>{
                       {65, "A"}, {66, "B"}, {68, "D"}, {255, "last"}}));
}
