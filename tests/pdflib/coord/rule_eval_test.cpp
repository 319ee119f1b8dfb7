// Rule evaluation: one table per command family, evaluated page after page on the same records
// as the coordinate-file split does, with a fixed clock for the date pictures.
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "pdflib/coord/rule_eval.h"
#include "platform/sys/clock.h"
#include "tests/pdflib/coord/coord_fixture.h"

namespace rule_eval_test {

using coordtest::MakeRecord;
using coordtest::SetText;
using coordtest::Text;
using coordtest::W;

// The results of one evaluated page; info holds the key and value slots in order.
struct Outcome {
  uint32_t include = 0;
  uint32_t exclude = 0;
  uint32_t splitOnChange = 0;
  uint32_t splitOnContainment = 0;
  std::u16string name;
  std::vector<std::u16string> info;
};

// What the text gathering gave one record on one page.
struct Found {
  std::string text;
  // The found flag that gathering sets; some commands read this flag instead of the text.
  int32_t found = 0;
};

// Keeps the records, the info slots and their count across calls to Page, so whatever one page's
// evaluation writes into the records, such as remembered text or parameters, is what the next page
// sees.
class Evaluator {
 public:
  explicit Evaluator(std::vector<CPCoordinateRect> records) : records_(std::move(records)) {}

  // Each found entry belongs to the record with the same index. A size mismatch fails the test,
  // and only the shorter length is copied.
  Outcome Page(const std::vector<Found>& found, uint32_t includeBefore = 0) {
    EXPECT_EQ(found.size(), records_.size());
    for (size_t i = 0; i < records_.size() && i < found.size(); ++i) {
      SetText(records_[i].foundText, W(found[i].text));
      // foundLength is the byte length, two per character of the ASCII text; "No 1", for example,
      // gives 8.
      records_[i].foundLength = static_cast<int32_t>(found[i].text.size() * 2);
      records_[i].found = found[i].found;
    }
    Outcome out;
    // include starts at includeBefore, so a test can show that the evaluation leaves an include of
    // 1 standing; exclude always starts at 0.
    out.include = includeBefore;
    out.splitOnChange = 7;  // the evaluation sets both split flags itself
    out.splitOnContainment = 7;
    char16_t name[kCPNameUnits] = {};
    EXPECT_EQ(CPEvaluateCoordinateRects(records_.data(), static_cast<int32_t>(records_.size()),
                                        &out.include, &out.exclude, &out.splitOnChange,
                                        &out.splitOnContainment, name, info_, &infoCount_),
              0u);
    // name is read as a zero-terminated string, so it must end within kCPNameUnits units.
    out.name = name;
    // Only the first infoCount_ slots, as this page's evaluation set them, are copied.
    for (int32_t i = 0; i < infoCount_; ++i) out.info.emplace_back(info_[i]);
    return out;
  }
  // Gives every record the same text and found flag.
  Outcome Page(const std::string& text, int32_t found = 0, uint32_t includeBefore = 0) {
    return Page(std::vector<Found>(records_.size(), Found{text, found}), includeBefore);
  }
  CPCoordinateRect& record(size_t i) { return records_[i]; }
  // Returns a reference, so a test can preset or read the count directly.
  int32_t& infoCount() { return infoCount_; }

 private:
  std::vector<CPCoordinateRect> records_;
  CPInfoSlot info_[kCPInfoSlots] = {};
  int32_t infoCount_ = 0;
};

// Change commands ---------------------------------------------------------------------------

struct ChangeCase {
  const char* name;
  int32_t code;
  std::string parameter;
  // pages holds one text per page. splitOnChange, include and exclude hold the expected flags per
  // page, and an empty include or exclude vector means 0 on every page.
  std::vector<std::string> pages;
  std::vector<uint32_t> splitOnChange;
  std::vector<uint32_t> include;
  std::vector<uint32_t> exclude;
};

class ChangeCommands : public ::testing::TestWithParam<ChangeCase> {};

// One record serves all pages, so the text it remembers from one page is what the next page is
// compared with; these codes never split on containment.
TEST_P(ChangeCommands, CompareWithTheTextRememberedFromEarlierPages) {
  const ChangeCase& c = GetParam();
  Evaluator evaluator({MakeRecord(c.code, c.parameter)});
  for (size_t page = 0; page < c.pages.size(); ++page) {
    const Outcome out = evaluator.Page(c.pages[page]);
    EXPECT_EQ(out.splitOnChange, c.splitOnChange[page]) << "page " << page;
    EXPECT_EQ(out.include, c.include.empty() ? 0u : c.include[page]) << "page " << page;
    EXPECT_EQ(out.exclude, c.exclude.empty() ? 0u : c.exclude[page]) << "page " << page;
    EXPECT_EQ(out.splitOnContainment, 0u);
  }
}

// AfterString traced with "No": "No 1" is the first text and splits. "Ref No 1" leaves " 1" after
// the string, equal to what was remembered, so it does not split. "x" lacks the string, so "x"
// itself is compared, differs and splits. The last page's " 1" differs from the remembered "x" and
// splits again.
INSTANTIATE_TEST_SUITE_P(
    Family, ChangeCommands,
    ::testing::Values(
        // The first page with text splits; so does an empty page after one with text.
        ChangeCase{"SplitOnTextChange", 501, "", {"", "A", "A", "", "B"}, {0, 1, 0, 1, 1},
                   {},
                   {}},
        // Without the string the whole text is compared and remembered.
        ChangeCase{"AfterString", 502, "No", {"No 1", "Ref No 1", "x", "No 1"}, {1, 0, 1, 1},
                   {}, {}},
        // Pages without the string are passed over; R keeps the last text that had it.
        ChangeCase{"AfterStringOnly", 503, "No", {"No 1", "x", "a No 1", "No 2"}, {1, 0, 0, 1},
                   {}, {}},
        ChangeCase{"IncludeIfChangeAfterString",
                   507,
                   "No",
                   {"No 1", "No 1", "x", "No 2"},
                   {1, 0, 0, 1},
                   {1, 1, 0, 1},
                   {0, 1, 1, 0}},
        ChangeCase{"ExcludeIfChangeAfterString",
                   510,
                   "No",
                   {"No 1", "No 1", "No 2", "x", "No 2"},
                   {0, 0, 0, 0, 0},
                   {},
                   {1, 0, 1, 0, 0}},
        // The second of two pages in a row with the same text holding the string splits.
        ChangeCase{"ThisTextRepeats",
                   515,
                   "Tot",
                   {"Tot 5", "Tot 5", "Tot 6", "Tot 6", "x", "x"},
                   {0, 1, 0, 1, 0, 0},
                   {},
                   {}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// Besides setting the flags, 501 stores the page's text in its parameter, and an empty page leaves
// the parameter empty.
TEST(ChangeCommands, SplitOnTextChangeKeepsThePageTextInItsParameter) {
  Evaluator evaluator({MakeRecord(501)});
  evaluator.Page("Invoice 1");
  EXPECT_EQ(Text(evaluator.record(0).parameter), u"Invoice 1");
  evaluator.Page("");
  EXPECT_EQ(Text(evaluator.record(0).parameter), u"");
}

// Include and exclude ------------------------------------------------------------------------

struct IncludeCase {
  const char* name;
  int32_t code;
  std::string parameter;
  // Per page: found text, found flag, include before, include after, exclude after.
  struct Page {
    std::string text;
    int32_t found;
    uint32_t includeBefore;
    uint32_t include;
    uint32_t exclude;
  };
  std::vector<Page> pages;
};

class IncludeCommands : public ::testing::TestWithParam<IncludeCase> {};

// The evaluation only ever raises include or exclude to 1. On the third SingleFragmentIfPresent
// page, include starts at 1 and stays there while exclude is set as well.
TEST_P(IncludeCommands, SetIncludeOrExcludeOnlyToOne) {
  const IncludeCase& c = GetParam();
  Evaluator evaluator({MakeRecord(c.code, c.parameter)});
  for (size_t i = 0; i < c.pages.size(); ++i) {
    const auto& page = c.pages[i];
    const Outcome out = evaluator.Page(page.text, page.found, page.includeBefore);
    EXPECT_EQ(out.include, page.include) << "page " << i;
    EXPECT_EQ(out.exclude, page.exclude) << "page " << i;
    EXPECT_EQ(out.splitOnChange, 0u);
  }
}

// 505 and 508 look only at the found flag: found 1 with empty text acts, while "Invoice" with
// found 0 does not. 504, 506 and 509 look at whether the text holds the parameter, and every text
// holds an empty parameter, even an empty text. 511 and 512 act only on empty text, and a single
// blank counts as text.
INSTANTIATE_TEST_SUITE_P(
    Family, IncludeCommands,
    ::testing::Values(
        IncludeCase{"SingleFragmentIfPresent",
                    504,
                    "Inv",
                    {{"Invoice", 0, 0, 1, 0}, {"Credit", 0, 0, 0, 1}, {"", 0, 1, 1, 1}}},
        IncludeCase{"IncludeIfPresentOnPage",
                    505,
                    "Inv",
                    {{"", 1, 0, 1, 0}, {"Invoice", 0, 0, 0, 0}, {"", 0, 1, 1, 0}}},
        IncludeCase{"IncludeIfInBox",
                    506,
                    "Inv",
                    {{"an Invoice", 0, 0, 1, 0}, {"Credit", 0, 0, 0, 0}}},
        IncludeCase{"EmptyParameterIsInEveryText", 506, "", {{"", 0, 0, 1, 0}}},
        IncludeCase{"ExcludeIfPresentOnPage", 508, "x", {{"", 1, 0, 0, 1}, {"x", 0, 0, 0, 0}}},
        IncludeCase{"ExcludeIfInBox", 509, "Copy", {{"Copy", 0, 1, 1, 1}, {"Orig", 0, 1, 1, 0}}},
        IncludeCase{"ExcludeIfBoxEmpty", 511, "", {{"", 0, 0, 0, 1}, {" ", 0, 0, 0, 0}}},
        IncludeCase{"IncludeIfBoxEmpty", 512, "", {{"", 0, 0, 1, 0}, {"t", 0, 0, 0, 0}}}),
    [](const ::testing::TestParamInfo<IncludeCase>& info) { return std::string(info.param.name); });

// Split commands -----------------------------------------------------------------------------

struct SplitCase {
  const char* name;
  int32_t code;
  std::string parameter;
  std::string text;
  int32_t found;
  uint32_t splitOnChange;
  uint32_t splitOnContainment;
};

class SplitCommands : public ::testing::TestWithParam<SplitCase> {};

// The same page is evaluated twice. Equal results both times show that the split flags carry
// nothing over from the page before, and that split codes touch neither include nor exclude.
TEST_P(SplitCommands, SetTheirFlagFromScratchOnEveryPage) {
  const SplitCase& c = GetParam();
  Evaluator evaluator({MakeRecord(c.code, c.parameter)});
  for (int page = 0; page < 2; ++page) {
    const Outcome out = evaluator.Page(c.text, c.found);
    EXPECT_EQ(out.splitOnChange, c.splitOnChange);
    EXPECT_EQ(out.splitOnContainment, c.splitOnContainment);
    EXPECT_EQ(out.include, 0u);
    EXPECT_EQ(out.exclude, 0u);
  }
}

// 513 splits on containment when the text holds the parameter and 514 when it does not, and
// neither splits with an empty parameter. 516 and 518 go by the found flag and set the change flag
// instead. 541 sets nothing, even with found 1.
INSTANTIATE_TEST_SUITE_P(
    Family, SplitCommands,
    ::testing::Values(SplitCase{"ContainedSplits", 513, "Total", "Total 5", 0, 0, 1},
                      SplitCase{"ContainedAbsent", 513, "Total", "Sum", 0, 0, 0},
                      SplitCase{"ContainedEmptyParameterNever", 513, "", "Total", 0, 0, 0},
                      SplitCase{"NotContainedSplits", 514, "Total", "Sum", 0, 0, 1},
                      SplitCase{"NotContainedPresent", 514, "Total", "Total", 0, 0, 0},
                      SplitCase{"NotContainedEmptyParameterNever", 514, "", "", 0, 0, 0},
                      SplitCase{"InARunFound", 516, "x", "", 1, 1, 0},
                      SplitCase{"InARunNotFound", 516, "x", "x", 0, 0, 0},
                      SplitCase{"PresentFound", 518, "x", "", 1, 1, 0},
                      SplitCase{"ExtractCommandsDoNothing", 541, "x", "x", 1, 0, 0}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// Names ----------------------------------------------------------------------------------------

struct NameRecord {
  int32_t code;
  std::string parameter;
  std::string found;
  // number1 and number2 pass the word index or character range to MakeRecord, next to the same
  // values written in the parameter text.
  int32_t number1 = 0;
  int32_t number2 = 0;
};

struct NameCase {
  const char* name;
  std::vector<NameRecord> records;
  std::u16string expected;
};

// All records are evaluated together as one page with found 0, and only the built name is
// returned.
std::u16string EvaluateName(const std::vector<NameRecord>& list) {
  std::vector<CPCoordinateRect> records;
  std::vector<Found> found;
  for (const NameRecord& r : list) {
    records.push_back(MakeRecord(r.code, r.parameter, r.number1, r.number2));
    found.push_back({r.found, 0});
  }
  Evaluator evaluator(records);
  return evaluator.Page(found).name;
}

class NameCommands : public ::testing::TestWithParam<NameCase> {};

TEST_P(NameCommands, BuildTheFragmentName) {
  EXPECT_EQ(EvaluateName(GetParam().records), GetParam().expected);
}

// This is longer than the 90-unit cut that page text gets in a name.
const std::string kHundred(100, 'n');

// Worked cases: word 2 of "  Invoice   4711 page" is "4711", since runs of blanks separate words
// and 0 counts as 1. Range "2 4" of "ABCDEF" is "BCD": 1-based and inclusive, clamped at both
// ends, and empty when backwards. "No:^^^/" takes the text between "No:" and "/". In page text, *
// / : ? become '_', '"' is dropped and '\' stays. Pairs "a-b_" turn "aabbc" into "--__c". Delete
// and filter lists act only on pieces built after them.
INSTANTIATE_TEST_SUITE_P(
    Family, NameCommands,
    ::testing::Values(
        NameCase{"BaseName", {{519, "Base", ""}}, u"Base"},
        NameCase{"BaseThenAdd", {{519, "Base", ""}, {535, "-x*", ""}}, u"Base-x*"},
        NameCase{"AddThenBaseDiscards", {{535, "-x", ""}, {519, "Base", ""}}, u"Base"},
        NameCase{"BaseIsCleaned", {{519, "a\"b:c", ""}}, u"ab_c"},
        NameCase{"BoxText", {{520, "", "Invoice 42"}}, u"Invoice 42"},
        NameCase{"CleanRules", {{520, "", "a*b/c:d?e\"f\\g"}}, u"a_b_c_d_ef\\g"},
        NameCase{"CleanedPieceCutTo90", {{520, "", kHundred}}, std::u16string(90, u'n')},
        NameCase{"SetNameEmptiesWithEmptyText", {{519, "Base", ""}, {520, "", ""}}, u""},
        NameCase{"IfStringInBox", {{521, "Inv", "Invoice 7"}}, u"Invoice 7"},
        NameCase{"IfStringNotInBox", {{519, "keep", ""}, {521, "Inv", "Credit"}}, u"keep"},
        NameCase{"FirstWord", {{522, "", "   First second"}}, u"First"},
        NameCase{"SelectedWordTwo", {{523, "2", "  Invoice   4711 page", 2}}, u"4711"},
        NameCase{"SelectedWordBeyondEnd", {{523, "5", "  Invoice   4711 page", 5}}, u""},
        NameCase{"SelectedWordZeroIsFirst", {{523, "0", "  Invoice   4711 page", 0}}, u"Invoice"},
        NameCase{"SelectedWordLeavesDeleted",
                 {{528, "-", ""}, {523, "1", "47-11 x", 1}},
                 u"4711"},
        NameCase{"RangeOfCharacters", {{524, "2 4", "ABCDEF", 2, 4}}, u"BCD"},
        NameCase{"RangeStartsBeforeText", {{524, "0 2", "ABCDEF", 0, 2}}, u"AB"},
        NameCase{"RangeEndsBeyondText", {{524, "5 99", "ABCDEF", 5, 99}}, u"EF"},
        NameCase{"RangeBackwards", {{524, "4 2", "ABCDEF", 4, 2}}, u""},
        NameCase{"AfterStringWord", {{525, "No:", "Order No:   4711 extra"}}, u"4711"},
        NameCase{"AfterStringAbsentTakesAll", {{525, "No:", "Order 4711"}}, u"Order 4711"},
        NameCase{"AfterStringInBox", {{526, "No:", "Order No: 4711"}}, u" 4711"},
        NameCase{"BetweenStrings", {{527, "No:^^^/", "Order No: 4711/2024"}}, u"4711"},
        NameCase{"BetweenStringsEmptyB", {{519, "x", ""}, {527, "No:^^^", "Order No: 4711"}},
                 u""},
        NameCase{"BetweenStringsWithoutSeparator",
                 {{519, "keep", ""}, {527, "No:", "Order No: 4711"}},
                 u"keep"},
        // Without A the text is only sanitized: neither the delete list nor the pairs apply.
        NameCase{"BetweenStringsAbsent",
                 {{530, "ab", ""}, {527, "Ref^^^/", "a\"b*c"}},
                 u"a\"b_c"},
        NameCase{"DeleteBeforeNameActs", {{528, "-", ""}, {520, "", "a-b-c"}}, u"abc"},
        NameCase{"DeleteAfterNameDoesNot", {{520, "", "a-b-c"}, {528, "-", ""}}, u"a-b-c"},
        NameCase{"FilterPairs", {{530, "a-b_", ""}, {520, "", "aabbc"}}, u"--__c"},
        NameCase{"FilterLonePairEndsText", {{530, "abc", ""}, {520, "", "xacay"}}, u"xb"},
        NameCase{"AddLiteralIsNotCleaned", {{535, "a*\"b", ""}}, u"a*\"b"},
        NameCase{"AddBoxText", {{519, "A-", ""}, {536, "", "x/y"}}, u"A-x_y"},
        NameCase{"AddIfStringInBox", {{537, "Inv", "Invoice"}, {537, "Inv", "Credit"}},
                 u"Invoice"},
        NameCase{"AddAfterStringInBox", {{538, "No ", "No 42"}}, u"42"},
        NameCase{"ExtractCommandsAddNothing", {{540, "", "text"}, {543, "1", "a b", 1}}, u""},
        // Page text that starts a name never makes it a hidden file: its first dot becomes
        // '_', dots alone "untitled"; a name with a separator is left to the fragment writer.
        // What the coordinate file types itself keeps its dot.
        NameCase{"PageTextDot", {{520, "", ".hidden"}}, u"_hidden"},
        NameCase{"PageTextDotsFirstOnly", {{536, "", "..x"}}, u"_.x"},
        NameCase{"PageTextOnlyDots", {{520, "", "....."}}, u"untitled"},
        NameCase{"PageTextWithSeparator", {{520, "", "..\\up"}}, u"..\\up"},
        NameCase{"PageTextWordDot", {{523, "2", "No .7", 2}}, u"_7"},
        NameCase{"PageTextAfterEmptyTyped", {{535, "", ""}, {536, "", ".x"}}, u"_x"},
        NameCase{"PageTextAfterTyped", {{535, "a", ""}, {536, "", ".x"}}, u"a.x"},
        NameCase{"TypedDotBeforePageText", {{535, ".t", ""}, {536, "", ".x"}}, u".t.x"},
        NameCase{"TypedBaseKeepsItsDot", {{519, ".base", ""}}, u".base"},
        NameCase{"TypedBaseReplacesPageText", {{520, "", ".x"}, {519, ".base", ""}}, u".base"},
        NameCase{"PageTextReplacesTypedBase", {{519, ".base", ""}, {520, "", ".x"}}, u"_x"},
        NameCase{"TypedDotsAlone", {{519, "...", ""}}, u"..."}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// 522 also writes the cleaned text back into the record. "  a*b c\"d" loses its leading blanks and
// the quote and has '*' turned to '_', giving "a_b cd": 6 units, or 12 bytes. Its first word
// becomes the name.
TEST(NameCommands, FirstWordCleansTheRecordText) {
  Evaluator evaluator({MakeRecord(522)});
  EXPECT_EQ(evaluator.Page("  a*b c\"d").name, u"a_b");
  EXPECT_EQ(Text(evaluator.record(0).foundText), u"a_b cd");
  EXPECT_EQ(evaluator.record(0).foundLength, 12);
}

// The name starts empty on each page, so the second page gives "Doc-two", not "Doc-oneDoc-two".
TEST(NameCommands, NamesAreBuiltAgainOnEveryPage) {
  Evaluator evaluator({MakeRecord(535, "Doc-"), MakeRecord(536)});
  EXPECT_EQ(evaluator.Page("one").name, u"Doc-one");
  EXPECT_EQ(evaluator.Page("two").name, u"Doc-two");
}

TEST(NameCommands, ListsAndNameStayWithinTheirRoom) {
  // 147 units fit behind the two default characters of the delete list; the 148th does not.
  const std::string list = std::string(147, 'x') + "y";
  EXPECT_EQ(EvaluateName({{528, list, ""}, {520, "", "xyz"}}), u"yz");
  // The pairs keep 399 units: the last pair loses its second character, so 'c' ends names.
  std::string pairs;
  for (int i = 0; i < 199; ++i) pairs += "qq";
  pairs += "cd";
  EXPECT_EQ(EvaluateName({{530, pairs, ""}, {520, "", "abcd"}}), u"ab");
  // The name keeps 329 units, however many pieces are added.
  const std::string piece(200, 'p');
  // Two 200-unit pieces already pass the room, so the name holds kCPNameUnits - 1 'p's, with one
  // unit left for the terminator, and "more" is lost.
  EXPECT_EQ(EvaluateName({{535, piece, ""}, {535, piece, ""}, {536, "", "more"}}),
            std::u16string(kCPNameUnits - 1, u'p'));
  // A between-strings part longer than 399 units is cut.
  EXPECT_EQ(EvaluateName({{527, std::string(500, 'a') + "^^^", std::string(450, 'a') + " w"}}),
            u"");
}

// No text field holds a zero unit, so every read must stop at the end of its field. The name gets
// the 90-unit cut of the page text, and 501 copies at most kCPRectTextUnits - 1 units into its
// parameter and terminates it. change is 1 because the 'A's differ from the 'C's in previousText.
TEST(NameCommands, RecordTextsWithoutTerminatorAreReadWithinTheRecord) {
  std::vector<CPCoordinateRect> records{MakeRecord(520), MakeRecord(501)};
  for (auto& record : records) {
    for (char16_t& unit : record.foundText) unit = u'A';
    for (char16_t& unit : record.parameter) unit = u'B';
    for (char16_t& unit : record.previousText) unit = u'C';
  }
  uint32_t include = 0, exclude = 0, change = 0, containment = 0;
  char16_t name[kCPNameUnits] = {};
  CPInfoSlot info[kCPInfoSlots];
  int32_t count = 0;
  EXPECT_EQ(CPEvaluateCoordinateRects(records.data(), 2, &include, &exclude, &change,
                                      &containment, name, info, &count),
            0u);
  EXPECT_EQ(std::u16string(name), std::u16string(90, u'A'));
  EXPECT_EQ(change, 1u);
  EXPECT_EQ(Text(records[1].parameter), std::u16string(kCPRectTextUnits - 1, u'A'));
}

// Date pictures ----------------------------------------------------------------------------

class FixedClock {
 public:
  // The TZ value is copied before setenv, which may invalidate getenv's pointer; the destructor
  // restores it, or removes TZ, and clears the clock.
  explicit FixedClock(time_t now) {
    const char* tz = std::getenv("TZ");
    if (tz != nullptr) previousTz_ = tz;
    hadTz_ = tz != nullptr;
    setenv("TZ", "UTC", 1);
    tzset();
    PlatformSetClock([now] { return now; });
  }
  ~FixedClock() {
    PlatformSetClock({});
    if (hadTz_) {
      setenv("TZ", previousTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

 private:
  std::string previousTz_;
  bool hadTz_ = false;
};

struct DateCase {
  const char* picture;
  std::u16string expected;
};

class DatePictures : public ::testing::TestWithParam<DateCase> {};

TEST_P(DatePictures, AddTheLocalTime) {
  // 2024-03-07 09:05:04 UTC.
  FixedClock clock(1709802304);
  // The picture follows a literal "R_" base name, so the expected text after it is exactly the
  // date part.
  EXPECT_EQ(EvaluateName({{519, "R_", ""}, {539, GetParam().picture, ""}}),
            u"R_" + GetParam().expected);
}

// Letter runs in either case become fields: y, m, d, h, x for minutes and s. Fields give two
// digits, except that a lone h gives "9" and a lone y gives nothing. Longer runs split into a
// known piece and a rest: "yyy" reads as yy then y, giving "24"; "ddd" gives "07" twice; "HHh"
// gives "09" then "9". Other characters, quotes included, are copied as they are.
INSTANTIATE_TEST_SUITE_P(
    Family, DatePictures,
    ::testing::Values(DateCase{"YYYYMMDD", u"20240307"}, DateCase{"yyyymmdd", u"20240307"},
                      DateCase{"dd-mm-yyyy", u"07-03-2024"}, DateCase{"d.m.yy", u"07.03.24"},
                      DateCase{"hh:xx:ss", u"09:05:04"}, DateCase{"h", u"9"},
                      DateCase{"HHh", u"099"}, DateCase{"y", u""}, DateCase{"yyy", u"24"},
                      DateCase{"yyyyy", u"2024"}, DateCase{"ddd", u"0707"},
                      DateCase{"d/m \"q\"", u"07/03 \"q\""}));

// The clock returns one second more on every read, so "04-05" shows that each 539 record reads it
// once on its own. TZ is set to UTC by hand here and removed at the end.
TEST(DatePictures, EveryRecordReadsTheClock) {
  time_t now = 1709802304;
  PlatformSetClock([&now] { return now++; });
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(EvaluateName({{539, "ss", ""}, {539, "-ss", ""}}), u"04-05");
  PlatformSetClock({});
  unsetenv("TZ");
  tzset();
}

// Document-information entries ----------------------------------------------------------------

TEST(InfoEntries, KeyAndValueWithThreeBlanks) {
  Evaluator evaluator({MakeRecord(549, "Title")});
  const Outcome out = evaluator.Page("Report");
  EXPECT_EQ(out.info, (std::vector<std::u16string>{u"Title", u"Report   "}));
}

TEST(InfoEntries, TheListDescribesOnePage) {
  Evaluator evaluator({MakeRecord(549, "Title"), MakeRecord(549, "Subject")});
  // The first page's four slots are not kept; the second page again gives two pairs, with its own
  // text.
  EXPECT_EQ(evaluator.Page("first").info.size(), 4u);
  const Outcome second = evaluator.Page("second");
  EXPECT_EQ(second.info, (std::vector<std::u16string>{u"Title", u"second   ", u"Subject",
                                                       u"second   "}));
}

// Twelve records, but the slots hold only ten pairs: "K9" is the key of the tenth pair at index
// 18, "K10" and "K11" are dropped, and the warning is shown once, not once per extra record.
TEST(InfoEntries, ExtraPairsAreDroppedWithOneWarning) {
  std::vector<CPCoordinateRect> records;
  for (int i = 0; i < 12; ++i) records.push_back(MakeRecord(549, "K" + std::to_string(i)));
  Evaluator evaluator(records);
  coordtest::Warnings warnings;
  const Outcome out = evaluator.Page("v");
  ASSERT_EQ(out.info.size(), size_t{kCPInfoSlots});
  EXPECT_EQ(out.info[18], u"K9");
  ASSERT_EQ(warnings.shown().size(), 1u);
  EXPECT_EQ(warnings.shown()[0],
            "Too many fillInfoDictEntry commands: only 10 document information entries are kept.");
}

TEST(InfoEntries, LongKeysAndValuesAreCutToTheirSlot) {
  Evaluator evaluator({MakeRecord(549, std::string(300, 'k'))});
  const Outcome out = evaluator.Page(std::string(300, 'v'));
  ASSERT_EQ(out.info.size(), 2u);
  // The key keeps kCPInfoSlotUnits - 1 units and the value kCPInfoSlotUnits - 4, which leaves room
  // for the three blanks and the terminator.
  EXPECT_EQ(out.info[0], std::u16string(kCPInfoSlotUnits - 1, u'k'));
  EXPECT_EQ(out.info[1], std::u16string(kCPInfoSlotUnits - 4, u'v') + u"   ");
}

// Character filters ------------------------------------------------------------------------------

TEST(CharacterFilters, DeleteCharacters) {
  char narrow[] = "a-b--c-";
  // The last argument gives the text's width, 0 for char and 1 for char16_t; every occurrence is
  // removed, runs included.
  CPDeleteCharacters(narrow, "-", 0);
  EXPECT_STREQ(narrow, "abc");
  char16_t wide[] = u"x\"y\u0094z";
  CPDeleteCharacters(wide, u"\"\u0094", 1);
  EXPECT_EQ(std::u16string(wide), u"xyz");
  char unchanged[] = "abc";
  CPDeleteCharacters(unchanged, "", 0);
  EXPECT_STREQ(unchanged, "abc");
  // A null text is accepted and changes nothing.
  CPDeleteCharacters(nullptr, "a", 0);
}

TEST(CharacterFilters, ReplaceCharacters) {
  char narrow[] = "banana";
  // The first matching pair wins (a->o, never a->b), and a replaced character is not replaced
  // again (b->a stays a).
  CPReplaceCharacters(narrow, "aobaab", 0);
  EXPECT_STREQ(narrow, "aonono");
  char16_t wide[] = u"abcabc";
  CPReplaceCharacters(wide, u"bBc", 1);  // lone 'c' ends the text
  EXPECT_EQ(std::u16string(wide), u"aB");
  char empty[] = "abc";
  // An empty or null pair list leaves the text as it was, and a null text is accepted.
  CPReplaceCharacters(empty, "", 0);
  CPReplaceCharacters(empty, nullptr, 0);
  CPReplaceCharacters(nullptr, "ab", 0);
  EXPECT_STREQ(empty, "abc");
}

TEST(CharacterFilters, CharInList) {
  EXPECT_EQ(CPIsCharInList('b', "abc"), 1);
  EXPECT_EQ(CPIsCharInList('d', "abc"), 0);
  // The zero character is not reported, even though every list ends with one.
  EXPECT_EQ(CPIsCharInList('\0', "abc"), 0);
  EXPECT_EQ(CPIsWideCharInList(u'\u0094', u"\"\u0094"), 1);
  EXPECT_EQ(CPIsWideCharInList(u'x', u""), 0);
}

}  // namespace rule_eval_test
