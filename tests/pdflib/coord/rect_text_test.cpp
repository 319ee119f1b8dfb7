// Text in rectangles over text items made by hand at exact positions: which items a rectangle
// holds, how they form lines, the line and page-wide searches, and the limits of foundText.
#include <string>
#include <vector>

#include "pdflib/coord/rect_text.h"
#include "tests/pdflib/coord/coord_fixture.h"
#include "tests/pdflib/coord/item_page_fixture.h"

namespace rect_text_test {

using coordtest::Fx;
using coordtest::ItemPage;
using coordtest::MakeRecord;
using coordtest::Text;

// Builds a record with MakeRecord and sets its rectangle in Fixed points, with top above bottom;
// Rect(540, "", 100, 700, 300, 600), for example, covers x 100..300 and y 600..700.
CPCoordinateRect Rect(int32_t code, const std::string& parameter, double left, double top,
                      double right, double bottom) {
  CPCoordinateRect record = MakeRecord(code, parameter);
  record.left = Fx(left);
  record.top = Fx(top);
  record.right = Fx(right);
  record.bottom = Fx(bottom);
  return record;
}

struct PlacedText {
  std::string text;
  double x;
  double y;
};

struct GatherCase {
  const char* name;
  std::vector<PlacedText> items;
  std::u16string expected;
};

class RectangleText : public ::testing::TestWithParam<GatherCase> {};

// Every case uses one rectangle, x 100..300 and y 600..700. foundLength counts bytes, two per
// UTF-16 unit, so u"HelloWorld" gives 20; plain gathering leaves found at 0.
TEST_P(RectangleText, JoinsTheItemsInsideLineByLine) {
  ItemPage page;
  for (const PlacedText& item : GetParam().items) page.Add(item.text, item.x, item.y);
  std::vector<CPCoordinateRect> records{Rect(540, "", 100, 700, 300, 600)};
  ASSERT_EQ(page.Fill(records.data(), 1), 0u);
  EXPECT_EQ(Text(records[0].foundText), GetParam().expected);
  EXPECT_EQ(records[0].foundLength, static_cast<int32_t>(GetParam().expected.size() * 2));
  EXPECT_EQ(records[0].found, 0);
  EXPECT_TRUE(page.GuardsIntact());
}

// The cases pin down these rules: items on the border are inside and 0.01 beyond it is outside;
// lines run from top to bottom; an item joins a line when it is at most 7 points below the line's
// leader (650 and 643 join, 642.99 does not); within a line, items run left to right, with equal x
// kept in drawing order; when tops are equal, the first drawn item leads; items and lines are
// joined with nothing in between.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectangleText,
    ::testing::Values(
        GatherCase{"NoItemInside", {{"out", 50, 650}, {"out", 150, 701}}, u""},
        GatherCase{"SidesAreInside",
                   {{"L", 100, 650}, {"R", 300, 630}, {"T", 200, 700}, {"B", 200, 600}},
                   u"TLRB"},
        GatherCase{"JustOutside", {{"x", 99.99, 650}, {"y", 300.01, 650}, {"z", 200, 599.99}},
                   u""},
        GatherCase{"RightDrawnFirstJoinedLeftFirst",
                   {{"World", 200, 650}, {"Hello", 150, 650}},
                   u"HelloWorld"},
        GatherCase{"SameXInDrawingOrder", {{"a", 150, 650}, {"b", 150, 650}}, u"ab"},
        GatherCase{"SevenPointsBelowJoinTheLine", {{"A", 200, 650}, {"B", 150, 643}}, u"BA"},
        GatherCase{"FurtherBelowStartsALine", {{"A", 200, 650}, {"B", 150, 642.99}}, u"AB"},
        GatherCase{"HigherLineFirst", {{"low", 110, 610}, {"high", 290, 690}}, u"highlow"},
        GatherCase{"NoBlankBetweenItems",
                   {{"Invoice", 110, 690}, {"No. 5", 180, 690}},
                   u"InvoiceNo. 5"},
        // The leader takes items down to 7 points below itself, not below its members.
        GatherCase{"LinesDoNotChain", {{"a", 250, 700}, {"b", 150, 694}, {"c", 120, 688}},
                   u"bac"},
        GatherCase{"EqualTopsFirstDrawnLeads", {{"2", 200, 650}, {"1", 150, 650}}, u"12"}),
    [](const ::testing::TestParamInfo<GatherCase>& info) { return std::string(info.param.name); });

// Negative y values are handled like any other: the rectangle spans y -600..-400 and the item sits
// at -500.
TEST(RectangleText, ItemsFarBelowThePageAreGathered) {
  ItemPage page;
  page.Add("below", 10, -500);
  std::vector<CPCoordinateRect> records{Rect(540, "", 0, -400, 100, -600)};
  ASSERT_EQ(page.Fill(records.data(), 1), 0u);
  EXPECT_EQ(Text(records[0].foundText), u"below");
}

TEST(RectangleText, PositionIsTheLineMatrixTimesTheCTM) {
  ItemPage page;
  CPMarkingObject* item = page.Add("moved", 10, 20);
  SetFixedMatrix(&item->ctm, 2 * 0x10000, 0, 0, 2 * 0x10000, Fx(100), 0);  // (10,20) -> (120,40)
  // The first rectangle is 2 points wide around the transformed point (120, 40). The second,
  // around the untransformed (10, 20), must stay empty, so only the product of both matrices
  // places an item.
  std::vector<CPCoordinateRect> records{Rect(540, "", 119, 41, 121, 39),
                                        Rect(540, "", 9, 21, 11, 19)};
  ASSERT_EQ(page.Fill(records.data(), 2), 0u);
  EXPECT_EQ(Text(records[0].foundText), u"moved");
  EXPECT_EQ(Text(records[1].foundText), u"");
}

TEST(RectangleText, ItemsThatAreNotTextTakePartInNothing) {
  ItemPage page;
  // Add returns the appended item, so its kind can be changed after it has joined the context; the
  // item sits at the origin, inside the first rectangle.
  page.Add("ghost", 0, 0)->kind = 999;
  std::vector<CPCoordinateRect> records{Rect(540, "", -1, 1, 1, -1), Rect(505, "ghost", 0, 0, 0, 0),
                                        Rect(541, "", 0, 0, 0, 0)};
  ASSERT_EQ(page.Fill(records.data(), 3), 0u);
  EXPECT_EQ(Text(records[0].foundText), u"");
  EXPECT_EQ(records[1].found, 0);
  EXPECT_EQ(records[2].found, 0);
}

// A page with two lines in a rectangle and one line above it.
void AddInvoicePage(ItemPage* page) {
  // In the LineSearch rectangle (x 100..250, y 670..710) this gives two lines, "Order No: 4711" at
  // 700 and "Total: 99 EUR" at 680, each built left to right even though the right-hand item of
  // the first line is drawn first. The item at 750 is the topmost line of the whole page.
  page->Add("Total: first", 300, 750);  // outside the rectangle, on top of the page
  page->Add("No: 4711", 160, 700);
  page->Add("Order ", 110, 700);
  page->Add("Total:", 110, 680);
  page->Add(" 99 EUR", 160, 680);
}

struct LineCase {
  const char* name;
  int32_t code;
  std::string parameter;
  std::u16string foundText;
  int32_t found;
};

class LineSearch : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineSearch, StopsAtTheFirstLineThatHoldsTheParameter) {
  ItemPage page;
  AddInvoicePage(&page);
  const LineCase& c = GetParam();
  std::vector<CPCoordinateRect> records{Rect(c.code, c.parameter, 100, 710, 250, 670)};
  ASSERT_EQ(page.Fill(records.data(), 1), 0u);
  EXPECT_EQ(Text(records[0].foundText), c.foundText);
  EXPECT_EQ(records[0].foundLength, static_cast<int32_t>(c.foundText.size() * 2));
  EXPECT_EQ(records[0].found, c.found);
  EXPECT_TRUE(page.GuardsIntact());
}

// Traced on that page: 542 keeps what follows the parameter on the first line that holds it, and
// when no line holds it, keeps the last line with found 0. An empty parameter matches the first
// line. 541 searches the whole page, so the topmost "Total: first" wins. 518 keeps the whole line
// holding the parameter, which may span items but never two lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineSearch,
    ::testing::Values(
        LineCase{"InRectSecondLine", 542, "Total:", u" 99 EUR", 1},
        LineCase{"InRectFirstLine", 542, "No:", u" 4711", 1},
        LineCase{"InRectNowhereKeepsLastLine", 542, "Missing", u"Total: 99 EUR", 0},
        LineCase{"InRectEmptyParameterFirstLine", 542, "", u"Order No: 4711", 1},
        LineCase{"WholePageIgnoresRectangle", 541, "Total:", u" first", 1},
        LineCase{"AcrossItemsOfOneLine", 518, "Order No", u"Order No: 4711", 1},
        LineCase{"NotAcrossLines", 518, "4711Total", u"Total: 99 EUR", 0}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

struct PageWideCase {
  const char* name;
  int32_t code;
  std::string parameter;
  int32_t found;
};

class PageWideSearch : public ::testing::TestWithParam<PageWideCase> {};

// The page-wide codes only set found: the rectangle is all zero, and foundText, preset to "keep",
// comes back untouched. A match must lie inside one item, so "Invoice", split into "Inv" and
// "oice", is not found, while "oic" is.
TEST_P(PageWideSearch, NeedsOneItemHoldingTheWholeParameter) {
  ItemPage page;
  page.Add("Inv", 10, 700);
  page.Add("oice", 40, 700);
  page.Add("Copy 2", 400, 10);
  const PageWideCase& c = GetParam();
  std::vector<CPCoordinateRect> records{Rect(c.code, c.parameter, 0, 0, 0, 0)};
  coordtest::SetText(records[0].foundText, u"keep");
  records[0].foundLength = 8;
  // CPFillCoordinateRectText is called directly instead of page.Fill, which would first clear the
  // records and wipe the preset "keep".
  ASSERT_EQ(CPFillCoordinateRectText(page.context(), page.count(), records.data(), 1), 0u);
  EXPECT_EQ(records[0].found, c.found);
  EXPECT_EQ(Text(records[0].foundText), u"keep");  // the rectangle plays no part
  EXPECT_EQ(records[0].foundLength, 8);
  EXPECT_TRUE(page.GuardsIntact());  // searched by length, nothing written behind the items
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageWideSearch,
    ::testing::Values(PageWideCase{"WholeInOneItem", 505, "Copy", 1},
                      PageWideCase{"SplitOverTwoItems", 505, "Invoice", 0},
                      PageWideCase{"ExcludeSearch", 508, "oic", 1},
                      PageWideCase{"RunSearch", 516, "Copy 2", 1},
                      PageWideCase{"RunSearchMissing", 516, "Copy 3", 0},
                      PageWideCase{"EmptyParameterOnPageWithText", 505, "", 1}),
    [](const ::testing::TestParamInfo<PageWideCase>& info) {
      return std::string(info.param.name);
    });

TEST(PageWideSearch, EmptyParameterOnEmptyPageIsNotFound) {
  ItemPage page;
  std::vector<CPCoordinateRect> records{Rect(505, "", 0, 0, 0, 0)};
  // found is preset to 1 so that the expected 0 cannot simply be the value it started with.
  records[0].found = 1;
  ASSERT_EQ(page.Fill(records.data(), 1), 0u);
  EXPECT_EQ(records[0].found, 0);
}

TEST(FoundTextLimit, LongTextIsCutAt7989BytesAndStaysTerminated) {
  ItemPage page;
  page.Add(std::string(5000, 'x'), 10, 700);
  page.Add("tail", 10, 600);
  // The rectangle (x 0..100, y 0..800) holds both items, but the 10000 bytes of the first already
  // pass the limit, so "tail" never appears.
  std::vector<CPCoordinateRect> records{Rect(540, "", 0, 800, 100, 0)};
  // Whatever the record held before must not show behind the cut.
  for (char16_t& unit : records[0].foundText) unit = u'?';
  ASSERT_EQ(page.Fill(records.data(), 1), 0u);
  EXPECT_EQ(records[0].foundLength, kCPFoundTextMaxBytes);
  const auto* bytes = reinterpret_cast<const unsigned char*>(records[0].foundText);
  EXPECT_EQ(bytes[7989], 0);
  EXPECT_EQ(bytes[7990], 0);
  // 3994 whole units and the half unit cut at byte 7989, then a zero unit.
  EXPECT_EQ(Text(records[0].foundText), std::u16string(3995, u'x'));
}

TEST(FoundTextLimit, OddLengthTextEndsAsUnits) {
  ItemPage page;
  // Three raw bytes: 'A' with its zero high byte makes one unit, and the lone 'B' makes half a
  // unit.
  page.AddBytes(std::string("A\0B", 3), 10, 10);  // an odd hexadecimal string
  std::vector<CPCoordinateRect> records{Rect(540, "", 0, 20, 20, 0)};
  for (char16_t& unit : records[0].foundText) unit = u'?';
  ASSERT_EQ(page.Fill(records.data(), 1), 0u);
  // foundLength counts the three bytes. Text still reads "AB", so the byte after the lone 'B' was
  // written as zero over the preset '?', and a zero unit follows.
  EXPECT_EQ(records[0].foundLength, 3);
  EXPECT_EQ(Text(records[0].foundText), u"AB");
}

// page.Fill is avoided because it clears the records; the lengths 1 << 30 and -5 reach the
// gathering as they are. The 542 record, with its empty parameter, takes the first line, "text",
// whatever its length held before.
TEST(FoundTextLimit, AGarbageLengthOnEntryCannotWritePastTheRecord) {
  ItemPage page;
  page.Add("text", 10, 10);
  std::vector<CPCoordinateRect> records{Rect(540, "", 0, 20, 20, 0), Rect(542, "", 0, 20, 20, 0)};
  records[0].foundLength = 1 << 30;
  records[1].foundLength = -5;
  ASSERT_EQ(CPFillCoordinateRectText(page.context(), page.count(), records.data(), 2), 0u);
  EXPECT_LE(records[0].foundLength, kCPFoundTextMaxBytes);
  EXPECT_EQ(Text(records[1].foundText), u"text");
}

// Asking for three more items than the context holds makes the item fetch fail. Its error comes
// back, and the block count shows that the table built for the call was freed.
TEST(FillRectText, FailedItemFetchReturnsItsErrorAndFreesTheTable) {
  ItemPage page;
  page.Add("a", 10, 10);
  std::vector<CPCoordinateRect> records{Rect(540, "", 0, 20, 20, 0)};
  const int32_t blocksBefore = MMGetBlockCount();
  EXPECT_NE(CPFillCoordinateRectText(page.context(), page.count() + 3, records.data(), 1), 0u);
  EXPECT_EQ(MMGetBlockCount(), blocksBefore);
}

TEST(FillRectText, ClearEmptiesEveryRecord) {
  std::vector<CPCoordinateRect> records{Rect(540, "", 0, 0, 0, 0), Rect(541, "", 0, 0, 0, 0)};
  for (auto& record : records) {
    coordtest::SetText(record.foundText, u"old");
    record.foundLength = 6;
  }
  EXPECT_EQ(CPClearCoordinateRectText(records.data(), 2), 0u);
  for (auto& record : records) {
    EXPECT_EQ(Text(record.foundText), u"");
    EXPECT_EQ(record.foundLength, 0);
  }
}

// The text "Order No: 4711" is 14 units, so foundLength is 28. With parameter "No:", 541 and 542
// cut the text to what follows it, 518 keeps it whole, and 540 leaves it as it is, with result and
// found 0.
TEST(FindTextAfterString, ByCode) {
  struct Case {
    int32_t code;
    std::u16string after;
    int result;
  };
  for (const Case& c : {Case{518, u"Order No: 4711", 1}, Case{541, u" 4711", 1},
                        Case{542, u" 4711", 1}, Case{540, u"Order No: 4711", 0}}) {
    CPCoordinateRect record = MakeRecord(c.code, "No:");
    coordtest::SetText(record.foundText, u"Order No: 4711");
    record.foundLength = 28;
    EXPECT_EQ(CPFindTextAfterString(&record), c.result) << c.code;
    EXPECT_EQ(Text(record.foundText), c.after) << c.code;
    EXPECT_EQ(record.foundLength, static_cast<int32_t>(c.after.size() * 2)) << c.code;
    EXPECT_EQ(record.found, c.result) << c.code;
  }
}

// The older collector --------------------------------------------------------------------------

struct LegacyPage {
  ItemPage page;
  LegacyPage() {
    page.Add("AB", 10, 10);  // append rectangle
    page.Add("CD", 50, 10);  // compare rectangle
    page.Add("EF", 90, 10);  // replace rectangle
  }
};

// The explicit count keeps the zero bytes of the UTF-16 text in the string.
std::string Bytes(const char* buffer, size_t count) { return std::string(buffer, count); }

TEST(TextInRects, AppendReplaceAndCompare) {
  LegacyPage legacy;
  // Each rectangle takes four Fixed values, left, top, right, bottom, and is 20 points wide around
  // one item; kinds gives the rectangles' roles in the same order.
  const Fixed rects[] = {Fx(0),  Fx(20), Fx(20),  0,  // append
                         Fx(40), Fx(20), Fx(60),  0,  // compare
                         Fx(80), Fx(20), Fx(100), 0};  // replace
  const int32_t kinds[] = {kCPRectAppend, kCPRectCompare, kCPRectReplace};
  // There is one slot of kCPExpectedTextSlot bytes per rectangle, and only the compare rectangle's
  // slot holds text.
  std::vector<char> expected(3 * kCPExpectedTextSlot, '\0');
  expected[kCPExpectedTextSlot] = 'C';  // "C\0D\0" compares up to its first zero byte
  char append[16], compare[16], replace[16];
  int32_t match = -1;
  ASSERT_EQ(CPGetTextInRects(legacy.page.context(), legacy.page.count(), append, 16, compare, 16,
                             replace, 16, rects, kinds, expected.data(), 3, &match),
            0u);
  EXPECT_EQ(Bytes(append, 5), std::string("A\0B\0\0", 5));
  // The compare text goes where the common length stands, behind the appended text.
  EXPECT_EQ(compare[0], '\0');
  EXPECT_EQ(Bytes(compare + 4, 5), std::string("C\0D\0\0", 5));
  EXPECT_EQ(Bytes(replace, 5), std::string("E\0F\0\0", 5));
  // "C" equals the compare text up to its first zero byte, so match is 1; with 'X' in the slot,
  // match drops to 0.
  EXPECT_EQ(match, 1);

  expected[kCPExpectedTextSlot] = 'X';
  ASSERT_EQ(CPGetTextInRects(legacy.page.context(), legacy.page.count(), append, 16, compare, 16,
                             replace, 16, rects, kinds, expected.data(), 3, &match),
            0u);
  EXPECT_EQ(match, 0);
}

TEST(TextInRects, SmallBuffersAreNeverOverrun) {
  LegacyPage legacy;
  // Both rectangles cover all three items (x 0..100, y 0..100).
  const Fixed rects[] = {Fx(0), Fx(100), Fx(100), 0, Fx(0), Fx(100), Fx(100), 0};
  const int32_t kinds[] = {kCPRectAppend, kCPRectCompare};
  std::vector<char> expected(2 * kCPExpectedTextSlot, '\0');
  char append[3], compare[2], replace[2];
  int32_t match = -1;
  ASSERT_EQ(CPGetTextInRects(legacy.page.context(), legacy.page.count(), append, 3, compare, 2,
                             replace, 2, rects, kinds, expected.data(), 2, &match),
            0u);
  // The three-byte append buffer keeps only the first unit and a zero byte, not all of the
  // gathered text.
  EXPECT_EQ(Bytes(append, 3), std::string("A\0\0", 3));
  // No replace rectangle saw text: the replace buffer takes the append text (as a C string).
  EXPECT_EQ(Bytes(replace, 2), std::string("A\0", 2));
  EXPECT_EQ(match, 0);
  // GuardsIntact shows that no byte past any item's text was read as text or written.
  EXPECT_TRUE(legacy.page.GuardsIntact());
}

}  // namespace rect_text_test
