// Text items made by Tj, TJ and ': their text, their state and their position, exact to the last
// 16.16 unit. Numbers read from content become value * 65536 + 0.5 truncated toward zero, so an
// exact negative number is one unit above (-14 is -917503), and every matrix product rounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pdflib/content/text_source_fixture.h"

namespace text_items_test {

using cptest::Item;
using cptest::MemoryPage;
using cptest::Parsed;
using cptest::QuietReports;
using cptest::U;

constexpr Fixed kOne = 0x10000;

std::vector<Item> ParseItems(const std::string& contents, ErrorNumber expected = 0) {
  MemoryPage page;
  Parsed parsed;
  page.Parse(contents, &parsed);
  EXPECT_EQ(parsed.error, expected) << contents;
  return parsed.Items();
}

TEST(TextItems, PositionsOfTheTextOperators) {
  struct Case {
    const char* contents;
    std::u16string text;
    Fixed x;
    Fixed y;
  };
  const Case cases[] = {
      {"BT /F1 12 Tf 72 712 Td (Hello) Tj ET", u"Hello", 4718592, 46661632},
      {"BT 72 700 Td (AB) Tj ET", u"AB", 4718592, 45875200},
      // TD 0 -14 from 72 712: -14 reads as -917503 and the product takes one more unit off.
      {"BT 72 712 Td 0 -14 TD (A) Tj ET", u"A", 4718592, 45744130},
      // T* after TD 0 -14 moves down by as much again.
      {"BT 72 712 Td 0 -14 TD T* (B) Tj ET", u"B", 4718592, 44826628},
      // TL 14 then T*: the move of -14 loses one unit in the product.
      {"BT 14 TL 50 50 Td T* (C) Tj ET", u"C", 3276800, 2359297},
      {"BT 12 0 0 12 100 700 Tm 1 -1.2 Td (D) Tj ET", u"D", 7340032, 44931497},
      {"0.5 0 0 0.5 0 0 cm BT 100 100 Td (E) Tj ET", u"E", 3276800, 3276800},
      {"q 2 0 0 2 0 0 cm Q BT 10 10 Td (F) Tj ET", u"F", 655360, 655360},
      {"BT 10 10 Td BT (G) Tj ET", u"G", 0, 0},  // BT resets the line matrix
      {"BT 5 6 Td 1 2 Td (H) Tj ET", u"H", 393216, 524288},
      {"BT 10 20 Td 14 TL (I) ' ET", u"I", 655360, 393217},  // ' is T* then Tj
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    std::vector<Item> items = ParseItems(c.contents);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, c.text);
    EXPECT_EQ(items[0].x, c.x);
    EXPECT_EQ(items[0].y, c.y);
  }
}

TEST(TextItems, ItemsKeepTheirStateAndCTM) {
  std::vector<Item> items = ParseItems("BT 72 712 Td 0 -14 TD (A) Tj 3 0 0 3 7 8 cm (B) Tj ET");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].leading, 917503);
  EXPECT_EQ(items[0].lineMatrix.f, 45744130);
  EXPECT_EQ(items[0].ctm.a, kOne);
  EXPECT_EQ(items[1].ctm.a, 3 * kOne);
  EXPECT_EQ(items[1].ctm.e, 7 * kOne);
  EXPECT_EQ(items[1].ctm.f, 8 * kOne);
  // Position: line matrix x CTM.
  EXPECT_EQ(items[1].x, 3 * 4718592 + 7 * kOne);
  EXPECT_EQ(items[1].y, 3 * 45744130 + 8 * kOne);
}

TEST(TextItems, TwoShowsAfterOneMoveShareTheirPosition) {
  std::vector<Item> items = ParseItems("BT 72 712 Td (one) Tj (two) Tj [(three)] TJ ET");
  ASSERT_EQ(items.size(), 3u);
  for (const Item& item : items) {
    EXPECT_EQ(item.x, items[0].x);
    EXPECT_EQ(item.y, items[0].y);
  }
  EXPECT_EQ(items[2].text, u"three");
}

TEST(TextItems, RotatedPageStartsFromTheRotatedCTM) {
  struct Case {
    int32_t rotation;
    FixedMatrix ctm;
    Fixed x;
    Fixed y;
  };
  const Case cases[] = {
      {0, {65536, 0, 0, 65536, 0, 0}, 4718592, 45875200},
      {90, {0, -65533, 65536, 0, 0, 40108032}, 45875200, 35389657},
      {180, {-65533, 0, 0, -65533, 40108032, 51904512}, 35389657, 6031413},
      {270, {0, 65536, -65533, 0, 51904512, 0}, 6031413, 4718592},
      {-90, {0, 65536, -65533, 0, 51904512, 0}, 6031413, 4718592},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    MemoryPage page;
    page.resources().rotation = c.rotation;
    Parsed parsed;
    page.Parse("BT 72 700 Td (R) Tj ET", &parsed);
    ASSERT_EQ(parsed.error, 0u);
    std::vector<Item> items = parsed.Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].ctm.a, c.ctm.a);
    EXPECT_EQ(items[0].ctm.b, c.ctm.b);
    EXPECT_EQ(items[0].ctm.c, c.ctm.c);
    EXPECT_EQ(items[0].ctm.d, c.ctm.d);
    EXPECT_EQ(items[0].ctm.e, c.ctm.e);
    EXPECT_EQ(items[0].ctm.f, c.ctm.f);
    EXPECT_EQ(items[0].x, c.x);
    EXPECT_EQ(items[0].y, c.y);
  }
}

TEST(TextItems, ShowTextArrayJoinsStringsAndWordGaps) {
  struct Case {
    const char* contents;
    std::u16string text;
  };
  const Case cases[] = {
      {"BT [(A) -300 (B)] TJ ET", u"AB"},  // exactly -300 is no gap
      {"BT [(A) -300.5 (B)] TJ ET", u"A B"},
      {"BT [(A) -300.01 (B)] TJ ET", u"A B"},
      {"BT [(A) 500 (B) 2000 (C)] TJ ET", u"ABC"},  // positive numbers never add spaces
      {"BT [(A) -1000 (B) -2000 -400 (C)] TJ ET", u"A B  C"},
      {"BT [-500 (Lead)] TJ ET", u" Lead"},
      {"BT [(x) /Name true null (y)] TJ ET", u"xy"},  // other entries add nothing
      {"BT (Alone) TJ ET", u"Alone"},                  // a lone string is shown as by Tj
      {"BT [<0048> (i)] TJ ET", u"Hi"},
      {"BT [] TJ ET", u""},
      {"BT () Tj ET", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    std::vector<Item> items = ParseItems(c.contents);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text, c.text);
  }
}

// A hexadecimal string shown with a simple font gives one code per byte, exactly as the literal
// string of the same bytes does; a composite (Type0) font reads its byte pairs as two-byte codes.
// Inside TJ an odd last byte forms no code and leaves the following strings whole.
TEST(TextItems, HexStringCodesFollowTheFont) {
  MemoryPage page;
  page.AddFont("F1");                      // simple, no encoding: codes stay as they are
  page.AddFont("F2", "MacRomanEncoding");  // simple: 0x8E is e acute
  const std::string cmap = "beginbfchar <0041> <0061>\n<52C4> <00DF> endbfchar";
  page.AddFont("F0", "", &cmap);
  page.resources().fonts.back().composite = true;
  struct Case {
    const char* contents;
    std::vector<std::u16string> texts;
  };
  const Case cases[] = {
      // The running head of a real page: the bytes 52 C4 are "R" and A umlaut.
      {"/F1 1 Tf <52C4554D45> Tj (R\304UME) Tj", {u"R\u00C4UME", u"R\u00C4UME"}},
      {"/F1 1 Tf [(METRISCHE) -278 <52C4> 50 (UME)] TJ", {u"METRISCHER\u00C4UME"}},
      {"/F2 1 Tf <8E> Tj (\216) Tj [<8E41>] TJ", {u"\u00E9", u"\u00E9", u"\u00E9A"}},
      // Odd lengths: the final digit pairs with 0, and nothing after it shifts.
      {"/F1 1 Tf <414> Tj", {u"A@"}},
      {"/F1 1 Tf [(Also) -331 <66FC72> (!) <4> (x)] TJ", {u"Also f\u00FCr!@x"}},
      // A lone string before TJ, the ' operator, and a literal after a hex one.
      {"/F1 1 Tf <4142> TJ <4344> ' (\304) Tj", {u"AB", u"CD", u"\u00C4"}},
      // Composite font: one code per byte pair, mapped through its CMap.
      {"/F0 1 Tf <4865> Tj <0041> Tj <52C4> Tj", {u"\u4865", u"a", u"\u00DF"}},
      {"/F0 1 Tf [<0041> -400 <0042>] TJ", {u"a B"}},
      {"/F0 1 Tf [<004100> <0042>] TJ", {u"aB"}},
      // The font in force when the string is shown decides, not the one it was read under.
      {"/F0 1 Tf <4142> /F1 1 Tf Tj", {u"AB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    Parsed parsed;
    page.Parse(std::string("BT ") + c.contents + " ET", &parsed);
    ASSERT_EQ(parsed.error, 0u);
    std::vector<std::u16string> texts;
    for (const Item& item : parsed.Items()) texts.push_back(item.text);
    EXPECT_EQ(texts, c.texts);
  }
}

// Without a loaded font (a form's context) a hex string keeps its two-byte codes. An odd last
// byte forms no code and is not kept in the item, whose text is whole units.
TEST(TextItems, HexStringWithoutAFontKeepsTwoByteCodes) {
  std::vector<Item> items = ParseItems("BT <4865> Tj [<0048> <41> (B)] TJ <00410> Tj ET");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].text, u"\u4865");
  EXPECT_EQ(items[1].text, u"HB");
  EXPECT_EQ(items[2].text, u"A");
  EXPECT_EQ(items[2].byteLength, 2u);
}

TEST(TextItems, ShowTextArrayEmptiesTheStack) {
  QuietReports quiet;
  // The operands below the array are gone after TJ: m then finds nothing to pop.
  ParseItems("BT 1 2 [(A)] TJ m ET", kErrBadDrawingToken);
}

TEST(TextItems, JoinedTextStopsWhenTheScratchIsFull) {
  // Strings of the longest length (131071 characters each) join to more than the 262144 bytes
  // of the scratch: the text is cut at the scratch's size.
  const std::string longest(131071, 'x');
  struct Case {
    std::string array;
    char16_t last;
  };
  const Case cases[] = {
      {"[(" + longest + ") (yz)]", u'y'},
      {"[(" + longest + ") -1000 (" + longest + ") (" + longest + ")]", u' '},
      {"[(" + longest + ") (" + longest + ") -1000 (" + longest + ")]", u'x'},
  };
  for (const Case& c : cases) {
    std::vector<Item> items = ParseItems("BT " + c.array + " TJ (after) Tj ET");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].byteLength, 262144u);
    EXPECT_EQ(items[0].text.back(), c.last);
    EXPECT_EQ(items[1].text, u"after");
  }
}

TEST(TextItems, FailedShowsAreBadTokens) {
  QuietReports quiet;
  const char* cases[] = {
      "BT Tj ET",            // nothing to show
      "BT 5 Tj ET",          // no string
      "BT /Name Tj ET",
      "BT (A) ] TJ ET",      // no array start
      "BT 5 TJ ET",
      "BT TJ ET",
      "BT ' ET",
  };
  for (const char* contents : cases) {
    SCOPED_TRACE(contents);
    MemoryPage page;
    Parsed parsed;
    page.Parse(contents, &parsed);
    EXPECT_EQ(parsed.error, kErrBadDrawingToken);
    EXPECT_EQ(parsed.context(), nullptr);
  }
}

TEST(TextItems, ItemsOfManyShowsStayInDrawingOrder) {
  std::string contents = "BT";
  for (int i = 0; i < 1200; ++i) {
    contents += " 1 0 Td (" + std::to_string(i) + ") Tj";
  }
  contents += " ET";
  std::vector<Item> items = ParseItems(contents);
  ASSERT_EQ(items.size(), 1200u);
  for (int i = 0; i < 1200; ++i) {
    EXPECT_EQ(items[static_cast<size_t>(i)].text, U(std::to_string(i)));
    EXPECT_EQ(items[static_cast<size_t>(i)].x, (i + 1) * kOne);
  }
}

TEST(TextItems, AccessorsRefuseBadArguments) {
  MemoryPage page;
  Parsed parsed;
  page.Parse("BT (A) Tj ET", &parsed);
  ASSERT_EQ(parsed.error, 0u);
  CPMarkingObject* object = nullptr;
  EXPECT_NE(CPGetMarkingObject(parsed.context(), 1, &object), 0u);
  EXPECT_EQ(object, nullptr);
  EXPECT_NE(CPGetMarkingObject(parsed.context(), -1, &object), 0u);
  int32_t count = -1;
  EXPECT_EQ(CPGetMarkingObjectCount(parsed.context(), &count), 0u);
  EXPECT_EQ(count, 1) << "a lookup past the end does not grow the list";
  EXPECT_EQ(CPGetMarkingObjectCount(nullptr, &count), kErrNullParameter);
  EXPECT_EQ(CPNewMarkingObject(nullptr, CPMarkingKindText, parsed.context()), kErrNullParameter);
  EXPECT_EQ(CPAppendMarkingObject(nullptr, parsed.context()), kErrNullParameter);
  EXPECT_EQ(CPMarkingObjectSize(CPMarkingKindText), static_cast<int32_t>(sizeof(CPMarkingObject)));
  EXPECT_EQ(CPMarkingObjectSize(102), 0);

  ASSERT_EQ(CPGetMarkingObjectAt(parsed.context(), 0, &object), 0u);
  char16_t units[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_EQ(CPCopyMarkingObjectText(object, units, 4), 1u);
  EXPECT_EQ(units[0], u'A');
  EXPECT_EQ(units[1], u'#') << "nothing is written past the text";
  EXPECT_EQ(CPMarkingObjectTextUnit(object, 1), 0) << "a unit past the end reads as 0";
}

TEST(TextItems, NewItemIsZeroFilledWithItsKind) {
  MemoryPage page;
  Parsed parsed;
  page.Parse("", &parsed);
  ASSERT_EQ(parsed.error, 0u);
  CPMarkingObject* object = nullptr;
  ASSERT_EQ(CPNewMarkingObject(&object, CPMarkingKindText, parsed.context()), 0u);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->kind, CPMarkingKindText);
  EXPECT_EQ(object->text, nullptr);
  EXPECT_EQ(object->ctm.a, 0);
  FixedMatrix line{1, 2, 3, 4, 5, 6};
  CPSetMarkingObjectTextMatrix(object, &line);
  FixedMatrix read{};
  CPGetMarkingObjectTextMatrix(object, &read);
  EXPECT_EQ(read.e, 5);
  EXPECT_EQ(CPAppendMarkingObject(object, parsed.context()), 0u);
  int32_t count = 0;
  CPGetMarkingObjectCount(parsed.context(), &count);
  EXPECT_EQ(count, 1);
}

}  // namespace text_items_test
