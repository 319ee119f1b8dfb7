// CUnicodeMap: base encodings, bfchar and bfrange entries, and CMap texts that are damaged,
// truncated or hostile. Every CMap is handed over in a buffer of exactly its length, with no
// terminator, so a read past the end is caught by the address sanitizer.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pdflib/content/unicode_map.h"

namespace unicode_map_test {

// The text in a heap block of exactly its size.
class ExactText {
 public:
  explicit ExactText(const std::string& text)
      : size_(static_cast<int32_t>(text.size())), bytes_(new char[text.size() ? text.size() : 1]) {
    if (!text.empty()) text.copy(bytes_.get(), text.size());
  }
  const char* data() const { return bytes_.get(); }
  int32_t size() const { return size_; }

 private:
  int32_t size_;
  std::unique_ptr<char[]> bytes_;
};

std::unique_ptr<CUnicodeMap> LoadCMap(const std::string& cmap, const char* encoding = nullptr) {
  auto map = std::make_unique<CUnicodeMap>();
  ExactText text(cmap);
  EXPECT_TRUE(map->Load(text.data(), text.size(), encoding));
  return map;
}

std::string CMap(const std::string& body) {
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
         "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
         body + "\nendcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

TEST(UnicodeMapTables, TellingRows) {
  struct Row {
    const uint16_t* table;
    int code;
    uint16_t ansi;
  };
  const Row rows[] = {
      {StandardToAnsi, 0x27, 0x92}, {StandardToAnsi, 0x60, 0x91}, {StandardToAnsi, 0xA9, 0x27},
      {StandardToAnsi, 0xC1, 0x60}, {StandardToAnsi, 0xE1, 0xC6}, {StandardToAnsi, 0xAE, 0},
      {StandardToAnsi, 0x41, 0x41}, {StandardToAnsi, 0x1F, 0},    {StandardToAnsi, 0x7F, 0},
      {MacRomanToAnsi, 0x80, 0xC4}, {MacRomanToAnsi, 0xA5, 0x95}, {MacRomanToAnsi, 0xD5, 0x92},
      {MacRomanToAnsi, 0xDB, 0xA4}, {MacRomanToAnsi, 0xCA, 0},    {MacRomanToAnsi, 0x8E, 0xE9},
      {MacRomanToAnsi, 0x0A, 0},    {PDFDocToAnsi, 0x80, 0x95},   {PDFDocToAnsi, 0xA0, 0x80},
      {PDFDocToAnsi, 0xAD, 0},      {PDFDocToAnsi, 0xE9, 0xE9},   {PDFDocToAnsi, 0xA1, 0xA1},
      {PDFDocToAnsi, 0xFF, 0xFF},   {PDFDocToAnsi, 0x1A, 0x88},   {PDFDocToAnsi, 0x1F, 0x98},
      {PDFDocToAnsi, 0x18, 0},      {PDFDocToAnsi, 0x84, 0x97},   {PDFDocToAnsi, 0x9F, 0},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.table[row.code], row.ansi) << std::hex << "code 0x" << row.code;
  }
}

TEST(UnicodeMap, NotLoadedMapsNothing) {
  CUnicodeMap map;
  EXPECT_FALSE(map.IsValid());
  EXPECT_EQ(map.Map(0x41), 0x41);
  EXPECT_EQ(map.Map(0xFFFF), 0xFFFF);
  EXPECT_FALSE(map.Reset());
  EXPECT_FALSE(map.Load(nullptr, 0, nullptr));
  EXPECT_FALSE(map.IsValid());
  ExactText text("beginbfchar <41> <61> endbfchar");
  EXPECT_FALSE(map.Load(text.data(), 0, nullptr)) << "a length below 1 is no text";
}

TEST(UnicodeMap, BaseEncodingsByName) {
  struct Case {
    const char* name;
    uint16_t code;
    uint16_t expected;
  };
  const Case cases[] = {
      {"MacRomanEncoding", 0x8E, 0xE9},
      {"WinAnsiEncoding", 0x8E, 0x8E},  // no table: unchanged
      {"PDFDocEncoding", 0x84, 0x97},
      {"PDFDocEncoding", 0x9F, 0},
      {"StandartEncoding", 0x27, 0x92},  // the spelling the system matches
      {"StandardEncoding", 0x27, 0x27},
      {"macromanencoding", 0x8E, 0x8E},  // names are case-sensitive
      {"", 0x8E, 0x8E},
      {"MacRomanEncoding", 0x100, 0x100},  // only codes below 256 go through the table
  };
  for (const Case& c : cases) {
    CUnicodeMap map;
    EXPECT_TRUE(map.Load(nullptr, 0, c.name)) << c.name;
    EXPECT_TRUE(map.IsValid());
    EXPECT_EQ(map.Map(c.code), c.expected) << c.name << " code " << c.code;
  }
}

TEST(UnicodeMap, ResetForgetsBaseEncoding) {
  CUnicodeMap map;
  map.Load(nullptr, 0, "MacRomanEncoding");
  EXPECT_EQ(map.BaseEncoding(), kCUMacRomanEncoding);
  EXPECT_TRUE(map.Reset());
  EXPECT_FALSE(map.IsValid());
  EXPECT_EQ(map.BaseEncoding(), kCUNoBaseEncoding);
  EXPECT_EQ(map.Map(0x8E), 0x8E);
  EXPECT_FALSE(map.Reset());
}

TEST(UnicodeMap, ZeroFilledMapIsNotLoaded) {
  // Maps live in records that are allocated zero-filled.
  std::vector<unsigned char> storage(sizeof(CUnicodeMap), 0);
  const auto* map = reinterpret_cast<const CUnicodeMap*>(storage.data());
  EXPECT_FALSE(map->IsValid());
  EXPECT_EQ(map->Map(0x8E), 0x8E);
}

TEST(UnicodeMap, BfcharAndBfrange) {
  auto map = LoadCMap(CMap(
      "2 beginbfchar\n<0041> <0061>\n<0003> <00660069>\nendbfchar\n"
      "2 beginbfrange\n<0020> <0022> <0041>\n<00FE> <0101> <0300>\nendbfrange\n"));
  struct Case {
    uint16_t code;
    uint16_t expected;
  };
  const Case cases[] = {
      {0x41, 0x61},  {0x03, 0x69},  // a ligature keeps its last unit
      {0x20, 0x41},  {0x21, 0x42},  {0x22, 0x43},  {0x23, 0x23},  {0x1F, 0x1F},
      {0xFE, 0x300}, {0xFF, 0x301}, {0x100, 0x302}, {0x101, 0x303}, {0x102, 0x102},
  };
  for (const Case& c : cases) EXPECT_EQ(map->Map(c.code), c.expected) << "code " << c.code;
}

TEST(UnicodeMap, OneByteCodesAndLooseSpacing) {
  auto map = LoadCMap(
      "beginbfchar\n<41><0062>\n< 43 >   < 00 64 >\r\n<4a>\t<006B>\nendbfchar\n"
      "beginbfrange <61> <63> <0391> endbfrange");
  EXPECT_EQ(map->Map(0x41), 0x62);
  EXPECT_EQ(map->Map(0x43), 0x64);
  EXPECT_EQ(map->Map(0x4A), 0x6B);
  EXPECT_EQ(map->Map(0x61), 0x391);
  EXPECT_EQ(map->Map(0x63), 0x393);
}

TEST(UnicodeMap, BfrangeWithDestinationArray) {
  auto map = LoadCMap(CMap(
      "2 beginbfrange\n<0010> <0013> [<0041> <0042> <00660066>]\n<0030> <0031> [<0078> <0079> "
      "<007A>]\n<0050> <0050> <0051>\nendbfrange\n"));
  EXPECT_EQ(map->Map(0x10), 0x41);
  EXPECT_EQ(map->Map(0x11), 0x42);
  EXPECT_EQ(map->Map(0x12), 0x66);
  EXPECT_EQ(map->Map(0x13), 0x13) << "no string left for the fourth code";
  EXPECT_EQ(map->Map(0x30), 0x78);
  EXPECT_EQ(map->Map(0x31), 0x79);
  EXPECT_EQ(map->Map(0x32), 0x32) << "extra strings beyond the range map nothing";
  EXPECT_EQ(map->Map(0x7A), 0x7A) << "array elements are not read as lines of their own";
  EXPECT_EQ(map->Map(0x50), 0x51) << "the line after an array is read";
}

TEST(UnicodeMap, MapIsReadAtTheTranslatedCode) {
  auto map = LoadCMap("beginbfchar <00E9> <0045> endbfchar", "MacRomanEncoding");
  EXPECT_EQ(map->Map(0x8E), 0x45);  // 0x8E is e acute in MacRoman, 0xE9 in Windows-1252
  EXPECT_EQ(map->Map(0xE9), 0xC8);  // 0xE9 in MacRoman is E grave; no entry there
}

TEST(UnicodeMap, CodesOutsideTheMapAreClamped) {
  auto map = LoadCMap(CMap(
      "3 beginbfchar\n<FFFF> <0041>\n<10041> <0042>\n<FFFFFFFFFFFF0041> <0043>\nendbfchar\n"
      "3 beginbfrange\n<FFF0> <FFFFFFFF> <0100>\n<FFFFFFFFFF> <FFFFFFFFFF> <0044>\n"
      "<0090> <0080> <0045>\nendbfrange\n"));
  EXPECT_EQ(map->Map(0xFFFF), 0xFFFF) << "code 65535 has no entry";
  EXPECT_EQ(map->Map(0x41), 0x41) << "a code above 16 bits does not wrap onto a small one";
  EXPECT_EQ(map->Map(0xFFF0), 0x100);
  EXPECT_EQ(map->Map(0xFFFE), 0x10E) << "the range stops at the last entry of the map";
  EXPECT_EQ(map->Map(0x90), 0x90) << "a range whose high code is below its low code is empty";
  EXPECT_EQ(map->Map(0x80), 0x80);
}

TEST(UnicodeMap, WholeRangeOfTheMap) {
  auto map = LoadCMap("beginbfrange <0000> <FFFF> <0001> endbfrange");
  EXPECT_EQ(map->Map(0), 1);
  EXPECT_EQ(map->Map(0x1234), 0x1235);
  EXPECT_EQ(map->Map(0xFFFE), 0xFFFF);
  EXPECT_EQ(map->Map(0xFFFF), 0xFFFF);
}

TEST(UnicodeMap, DestinationsWrapToSixteenBits) {
  auto map = LoadCMap("beginbfrange <0010> <0012> <FFFF> endbfrange");
  EXPECT_EQ(map->Map(0x10), 0xFFFF);
  EXPECT_EQ(map->Map(0x11), 0x11) << "0x10000 keeps 0 in 16 bits: no entry";
  EXPECT_EQ(map->Map(0x12), 0x0001);
}

TEST(UnicodeMap, DamagedEntriesAreSkipped) {
  // Entries are read as tokens, so a pair may span lines; a pair or triple of tokens whose
  // values are not hexadecimal is taken whole and makes no entry.
  auto map = LoadCMap(
      "beginbfchar\n<0042> <zz>\n<> <0063>\n<0044> <0064>\n<47> <>\n<0048> <00 6 8>\n"
      "<45>\nendbfchar\n"
      "beginbfrange\n<0050> <0052> <z>\n<0060> <0061> (x)\n<0070> <0071> <0171>\n"
      "<0080> <0081> [<0041> (y) <0042>]\n<0090> <0090> <0091>\nendbfrange\n");
  struct Case {
    uint16_t code;
    uint16_t expected;
  };
  const Case cases[] = {
      {0x42, 0x42}, {0x63, 0x63}, {0x44, 0x64},  {0x45, 0x45},  {0x47, 0x47},
      {0x48, 0x68}, {0x50, 0x50}, {0x51, 0x51},  {0x60, 0x60},
      {0x61, 0x61}, {0x70, 0x171}, {0x71, 0x172}, {0x80, 0x41},  {0x81, 0x81},
      {0x90, 0x91},
  };
  for (const Case& c : cases) EXPECT_EQ(map->Map(c.code), c.expected) << "code " << c.code;
}

TEST(UnicodeMap, EmptyDestinationsMakeNoEntries) {
  // The shape of the CMap in tounicode-cmap.pdf: codes paired with empty strings.
  auto map = LoadCMap(CMap(
      "6 beginbfchar\n<0003> <> <03f2> <> <0392> <> <03f4> <> <02f4> <> <03a3> "
      "<062d064e0628064a0628064a0020>\nendbfchar\n"));
  EXPECT_EQ(map->Map(0x0003), 0x0003);
  EXPECT_EQ(map->Map(0x03F2), 0x03F2);
  EXPECT_EQ(map->Map(0x02F4), 0x02F4);
  EXPECT_EQ(map->Map(0x03A3), 0x0020);
}

TEST(UnicodeMap, LinesOutsideSectionsAndAfterTheirEnd) {
  auto map = LoadCMap(
      "<0041> <0061>\nbeginbfchar <0042> <0062> endbfchar <0043> <0063>\n"
      "begincodespacerange <0044> <0064> endcodespacerange");
  EXPECT_EQ(map->Map(0x41), 0x41);
  EXPECT_EQ(map->Map(0x42), 0x62);
  EXPECT_EQ(map->Map(0x43), 0x43);
  EXPECT_EQ(map->Map(0x44), 0x44) << "code-space ranges are not entries";
}

// Texts cut anywhere, and texts made to lead a scanner past their end.
TEST(UnicodeMap, TruncatedAndHostileTextsStayInside) {
  const std::string full = CMap(
      "2 beginbfchar\n<0041> <0061>\n<0042> <0062>\nendbfchar\n"
      "1 beginbfrange\n<0030> <0032> [<0078> <0079> <007A>]\nendbfrange\n");
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    CUnicodeMap map;
    ExactText text(full.substr(0, cut));
    map.Load(text.data(), text.size(), nullptr);
    if (cut > 0) {
      EXPECT_TRUE(map.IsValid());
    }
  }
  const std::vector<std::string> hostile = {
      "beginbfchar",
      "beginbfchar <",
      "beginbfchar <0041",
      "beginbfchar <0041> <",
      "beginbfchar <0041> <0061",
      "beginbfrange <0041> <0042> [",
      "beginbfrange <0041> <0042> [<0061> <",
      "beginbfrange <0041> <FFFF> [<0061> <0062>",
      "beginbfrange <0000> <FFFF> <FFFF",
      "begincodespacerange <00> <",
      "endbfchar endbfrange beginbf",
      std::string(1000, '<'),
      "beginbfchar " + std::string(5000, '<') + ">",
      "beginbfrange " + std::string(3000, '[') + "]",
      "beginbfchar <" + std::string(4000, 'F') + "> <" + std::string(4000, '0') + ">",
      std::string("beginbfchar <00\0""41> <0061> endbfchar", 35),
  };
  for (const std::string& text : hostile) {
    CUnicodeMap map;
    ExactText exact(text);
    EXPECT_TRUE(map.Load(exact.data(), exact.size(), nullptr));
    EXPECT_EQ(map.Map(0x20), 0x20);
  }
}

TEST(UnicodeMap, LoadingAgainStartsFromAnEmptyMap) {
  CUnicodeMap map;
  ExactText first("beginbfchar <0041> <0061> endbfchar");
  ExactText second("beginbfchar <0042> <0062> endbfchar");
  map.Load(first.data(), first.size(), "MacRomanEncoding");
  map.Load(second.data(), second.size(), nullptr);
  EXPECT_EQ(map.Map(0x41), 0x41);
  EXPECT_EQ(map.Map(0x42), 0x62);
  EXPECT_EQ(map.Map(0x8E), 0x8E);
}

TEST(UnicodeMap, ScanToCharStopsAtTheEnd) {
  ExactText text("ab>cd");
  const char* end = text.data() + text.size();
  EXPECT_EQ(CUnicodeMap::ScanToChar(text.data(), end, '>'), text.data() + 2);
  EXPECT_EQ(CUnicodeMap::ScanToChar(text.data(), end, '#'), end);
  EXPECT_EQ(CUnicodeMap::ScanToChar(end, end, 'a'), end);
}

}  // namespace unicode_map_test

namespace unicode_map_units_test {

using unicode_map_test::CMap;
using unicode_map_test::LoadCMap;

std::u16string Units(const CUnicodeMap& map, uint16_t code) {
  char16_t out[kCUMaxDestinationUnits] = {};
  const int32_t count = map.MapUnits(code, out);
  EXPECT_GE(count, 1);
  EXPECT_LE(count, kCUMaxDestinationUnits);
  return std::u16string(out, static_cast<size_t>(count));
}

std::string Hex(const std::u16string& units) {
  std::string text;
  char digits[8];
  for (char16_t unit : units) {
    std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(unit));
    text += digits;
  }
  return text;
}

TEST(UnicodeMapUnits, DestinationsOfSeveralUnitsGiveThemAllInOrder) {
  std::u16string longest;
  for (int i = 0; i < 40; ++i) longest += static_cast<char16_t>(u'A' + i % 26);
  auto map = LoadCMap(CMap(
      "6 beginbfchar\n<0001> <00660069>\n<0002> <D83DDE00>\n<0003> <" + Hex(longest) +
      ">\n<0004> <006600>\n<0005> <0041>\n<0006> <0066 0066 006C>\nendbfchar\n"
      "3 beginbfrange\n<0010> <0012> <00660066>\n<0020> <0022> [<00660066006C> <0041>]\n"
      "<FFF0> <FFFF> <00410042>\nendbfrange\n"));
  struct Case {
    uint16_t code;
    std::u16string expected;
  };
  const Case cases[] = {
      {0x01, u"fi"},
      {0x02, u"\U0001F600"},               // a surrogate pair whole
      {0x03, longest.substr(0, 32)},       // a destination is kept to its first 32 units
      {0x04, u"\u6600"},                   // digits that are no whole units: the last four
      {0x05, u"A"},
      {0x06, u"ffl"},
      {0x10, u"ff"}, {0x11, u"fg"}, {0x12, u"fh"},  // a range raises the last unit
      {0x13, u"\u0013"},
      {0x20, u"ffl"}, {0x21, u"A"}, {0x22, u"\u0022"},  // an array: one string per code
      {0xFFF0, u"AB"}, {0xFFFE, u"AP"}, {0xFFFF, u"\uFFFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(Units(*map, c.code), c.expected) << "code " << c.code;
  // Map gives one unit: the last of several, as it always did.
  EXPECT_EQ(map->Map(0x01), u'i');
  EXPECT_EQ(map->Map(0x11), u'g');
}

TEST(UnicodeMapUnits, ALaterEntryReplacesAnEarlierOne) {
  auto map = LoadCMap(CMap(
      "beginbfchar\n<0001> <00660069>\n<0002> <0041>\n<0001> <0042>\n<0002> <0066006C>\n"
      "endbfchar\nbeginbfrange\n<0030> <0031> <00660069>\nendbfrange\n"
      "beginbfchar\n<0031> <0043>\nendbfchar\n"));
  EXPECT_EQ(Units(*map, 0x01), u"B");
  EXPECT_EQ(Units(*map, 0x02), u"fl");
  EXPECT_EQ(Units(*map, 0x30), u"fi");
  EXPECT_EQ(Units(*map, 0x31), u"C");
}

TEST(UnicodeMapUnits, GlyphNamesOfDifferences) {
  CUnicodeMap map;
  map.SetGlyphName(0x01, "fi");  // not loaded: nothing to name
  EXPECT_EQ(Units(map, 0x01), u"\u0001");
  ASSERT_TRUE(map.Load(nullptr, 0, "MacRomanEncoding"));
  map.SetGlyphName(0x01, "fi");
  map.SetGlyphName(0x8E, "germandbls");  // replaces the base encoding's eacute
  map.SetGlyphName(0x41, "notaglyph");   // a name of no character leaves the code as it was
  map.SetGlyphName(0x80, "uni00660069");
  map.SetGlyphName(0x81, "u1F600");
  map.SetGlyphName(0x82, "A");
  map.SetGlyphName(0x82, "B");           // a later name replaces an earlier one
  map.SetGlyphName(0x100, "A");          // beyond one byte: no glyph
  map.SetGlyphName(0x20, nullptr);
  EXPECT_EQ(Units(map, 0x01), u"fi");
  EXPECT_EQ(Units(map, 0x8E), u"\u00DF");
  EXPECT_EQ(Units(map, 0x41), u"A");
  EXPECT_EQ(Units(map, 0x80), u"fi");
  EXPECT_EQ(Units(map, 0x81), u"\U0001F600");
  EXPECT_EQ(Units(map, 0x82), u"B");
  EXPECT_EQ(Units(map, 0x8A), u"\u00E4");  // codes without a name keep their encoding
  EXPECT_EQ(Units(map, 0x100), u"\u0100");
  EXPECT_EQ(Units(map, 0x20), u" ");
  EXPECT_EQ(map.Map(0x01), u'i');

  // Loading again, and resetting, forget the names.
  ASSERT_TRUE(map.Load(nullptr, 0, ""));
  EXPECT_EQ(Units(map, 0x01), u"\u0001");
  map.SetGlyphName(0x01, "fl");
  EXPECT_TRUE(map.Reset());
  ASSERT_TRUE(map.Load(nullptr, 0, ""));
  EXPECT_EQ(Units(map, 0x01), u"\u0001");
}

TEST(UnicodeMapUnits, TheCMapEntryOfANamedCodeComesFirst) {
  auto map = LoadCMap(CMap("beginbfchar\n<0001> <0066006C>\n<0002> <0058>\n<00E9> <0059>\n"
                           "endbfchar\n"),
                      "MacRomanEncoding");
  map->SetGlyphName(0x01, "fi");
  map->SetGlyphName(0x03, "ffi");
  map->SetGlyphName(0x8E, "Z");
  EXPECT_EQ(Units(*map, 0x01), u"fl");   // the CMap's entry of the code itself
  EXPECT_EQ(Units(*map, 0x02), std::u16string(1, u'\0'));  // unnamed: read as before, through
                                                          // Mac Roman, which has no glyph at 2
  EXPECT_EQ(Units(*map, 0x03), u"ffi");  // no entry: the glyph's name
  // A named code is no longer read through its base encoding: 0x8E (eacute in Mac Roman)
  // would find the entry of 0xE9.
  EXPECT_EQ(Units(*map, 0x8E), u"Z");
}

TEST(UnicodeMapUnits, HostileSequencesStayBounded) {
  // Every code of the map with a destination of the longest length, range after range: the
  // units of each range are kept once, whatever the number of codes.
  std::string body = "beginbfrange\n";
  const std::string destination(4 * 200, '6');
  while (body.size() < 60000) body += "<0000> <FFFE> <" + destination + ">\n";
  body += "endbfrange\n";
  auto map = LoadCMap(CMap(body));
  EXPECT_EQ(Units(*map, 0x0000), std::u16string(32, u'\u6666'));
  std::u16string last(32, u'\u6666');
  last.back() = static_cast<char16_t>(0x6666 + 0xFFFE);
  EXPECT_EQ(Units(*map, 0xFFFE), last);

  // Distinct destinations of 32 units each, more than the map keeps units for: the later ones
  // keep their last unit only.
  std::string many = "beginbfchar\n";
  char entry[32];
  for (int code = 0; code < 2100; ++code) {
    std::snprintf(entry, sizeof entry, "<%04X> <", code);
    many += entry + std::string(31 * 4, '6');
    std::snprintf(entry, sizeof entry, "%04X>\n", 0x100 + code);
    many += entry;
  }
  many += "endbfchar\n";
  map = LoadCMap(many);
  std::u16string first(32, u'\u6666');
  first.back() = u'\u0100';
  EXPECT_EQ(Units(*map, 0), first);
  EXPECT_EQ(Units(*map, 1000).size(), 32u);
  EXPECT_EQ(Units(*map, 2099), std::u16string(1, static_cast<char16_t>(0x100 + 2099)));
}

}  // namespace unicode_map_units_test
