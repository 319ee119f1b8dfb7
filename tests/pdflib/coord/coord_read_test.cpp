// The coordinate-file reader: the format's examples as a table, the options, the limits and the
// failures.
#include <clocale>
#include <string>

#include "tests/pdflib/coord/coord_fixture.h"

namespace coord_read_test {

using coordtest::Fx;
using coordtest::ReadCoordinates;
using coordtest::Text;
using coordtest::W;

// One table row: the file text and the single record it must produce. number1 and number2 default
// to 0 for rows that give neither.
struct LineCase {
  const char* name;
  std::string file;
  int32_t code;  // of the only record
  Fixed left, top, right, bottom;
  std::u16string parameter;
  int32_t number1 = 0;
  int32_t number2 = 0;
};

class OneRecord : public ::testing::TestWithParam<LineCase> {};

// Besides the row's fields, checks that the found state and found/previous texts stay empty and
// that no warning was shown.
TEST_P(OneRecord, ReadsKeywordRectangleAndParameter) {
  const LineCase& c = GetParam();
  const auto result = ReadCoordinates(c.file);
  ASSERT_EQ(result.error, 0u);
  ASSERT_EQ(result.count, 1);
  const CPCoordinateRect& record = result.records[0];
  EXPECT_EQ(record.code, c.code);
  EXPECT_EQ(record.left, c.left);
  EXPECT_EQ(record.top, c.top);
  EXPECT_EQ(record.right, c.right);
  EXPECT_EQ(record.bottom, c.bottom);
  EXPECT_EQ(Text(record.parameter), c.parameter);
  EXPECT_EQ(record.number1, c.number1);
  EXPECT_EQ(record.number2, c.number2);
  EXPECT_EQ(record.foundLength, 0);
  EXPECT_EQ(Text(record.foundText), u"");
  EXPECT_EQ(Text(record.previousText), u"");
  EXPECT_TRUE(result.warnings.empty());
}

// The expected parameter for the hex rows, whose groups of four hex digits each give one UTF-16
// unit.
const std::u16string kInv = u"Inv";

// Rows cover several rules: a hex parameter stops at the first bad group, and a group shorter than
// four digits is dropped. A quoted parameter is cut at '%', and an unclosed quote runs to the end
// of the line. Commands without a parameter drop it. Numbers saturate at the Fixed limits, and
// nan, inf, hex floats and a comma end the numbers read. In NegativeHalfRoundsUp, -0.5 gives
// -32767 and -1 gives -65535.
INSTANTIATE_TEST_SUITE_P(
    Examples, OneRecord,
    ::testing::Values(
        LineCase{"UpperCaseKeyword", "SPLITONTEXTCHANGE 10 700 300 650", 501, Fx(10), Fx(700),
                 Fx(300), Fx(650), u""},
        LineCase{"HexParameter", "splitOnTextChangeAfterString 10 700 300 650 <0049006e0076>",
                 502, Fx(10), Fx(700), Fx(300), Fx(650), kInv},
        LineCase{"HexUpperDigits",
                 "splitOnTextChangeAfterString 10 700 300 650 <0049006E0076>", 502, Fx(10),
                 Fx(700), Fx(300), Fx(650), kInv},
        LineCase{"HexWithoutClosingLosesLastGroup",
                 "splitOnTextChangeAfterString 10 700 300 650 <0049006e0076", 502, Fx(10),
                 Fx(700), Fx(300), Fx(650), u"In"},
        LineCase{"HexStopsAtBadGroup", "addtofilename 0 0 0 0 <0041zz420043>", 535, 0, 0, 0, 0,
                 u"A"},
        LineCase{"HexShortGroupIsDropped", "addtofilename 0 0 0 0 <004>", 535, 0, 0, 0, 0, u""},
        LineCase{"PluginWriterForm",
                 "splitOnTextChangeAfterString 10.000000 700.500000 300.000000 650.000000 "
                 "<0049006e0076>\r\n",
                 502, Fx(10), Fx(700.5), Fx(300), Fx(650), kInv},
        LineCase{"QuotedParameterCutAtPercent", "addtofilename 0 0 0 0 \"50%off\" tail", 535, 0,
                 0, 0, 0, u"50"},
        LineCase{"QuotedLatin1Byte", "addtofilename 0 0 0 0 \"caf\xE9\"", 535, 0, 0, 0, 0,
                 u"caf\u00e9"},
        LineCase{"QuotedTextThatLooksHex", "addtofilename 0 0 0 0 \"<0041>\"", 535, 0, 0, 0, 0,
                 u"<0041>"},
        LineCase{"QuotedWithoutClosingQuote", "addtofilename 0 0 0 0 \"open end", 535, 0, 0, 0, 0,
                 u"open end"},
        LineCase{"LeftEqualsRightPasses", "extracttext 10 700 10 650", 540, Fx(10), Fx(700),
                 Fx(10), Fx(650), u""},
        LineCase{"SelectedWordNumber", "providefilenamefromselectedword 0 10 10 0 <0033>", 523, 0,
                 Fx(10), Fx(10), 0, u"3", 3},
        LineCase{"RangeTwoNumbers", "providefilenamefromrangeofcharacters 0 0 0 0 \"2 5\"", 524,
                 0, 0, 0, 0, u"2 5", 2, 5},
        LineCase{"SelectedWordsTwoNumbers", "extracttextselectedwords 0 0 0 0 \" -3   12x\"", 546,
                 0, 0, 0, 0, u" -3   12x", -3, 12},
        LineCase{"HugeWordNumberSaturates", "extracttextskipwords 0 0 0 0 \"99999999999\"", 543, 0,
                 0, 0, 0, u"99999999999", INT32_MAX},
        LineCase{"SeparatorKeepsFirstCharacter", "extractseparatorchar 0 0 0 0 \";-\"", 529, 0, 0,
                 0, 0, u";"},
        LineCase{"CommandWithoutParameterDropsIt", "extracttext 0 10 10 0 \"ignored\"", 540, 0,
                 Fx(10), Fx(10), 0, u""},
        LineCase{"ParameterRightAfterKeyword", "addtofilename \"abc\"", 535, 0, 0, 0, 0, u"abc"},
        LineCase{"TwoNumbersThenTextHasNoParameter", "addtofilename -5 10 \"abc\"", 535, Fx(-5),
                 Fx(10), 0, 0, u""},
        LineCase{"NegativeHalfRoundsUp", "extracttext -0.5 0 0 -1", 540, -32767, 0, 0, -65535,
                 u""},
        LineCase{"SignsPointsAndExponents", "extracttext +1.5 .5e3 5E2 -.25", 540, Fx(1.5),
                 Fx(500), Fx(500), Fx(-0.25), u""},
        LineCase{"BeyondFixedSaturates", "extracttext -1e300 1e400 40000 0", 540, INT32_MIN,
                 INT32_MAX, INT32_MAX, 0, u""},
        LineCase{"TinyNumbersAreZero", "extracttext 1e-400 0 1 0", 540, 0, 0, Fx(1), 0, u""},
        LineCase{"NanIsNoNumber", "addtofilename nan 1 2 3 \"x\"", 535, 0, 0, 0, 0, u""},
        LineCase{"InfinityIsNoNumber", "addtofilename 0 inf 2 3 \"x\"", 535, 0, 0, 0, 0, u""},
        LineCase{"HexFloatIsNoNumber", "addtofilename 0x1p4 0 0 0 \"x\"", 535, 0, 0, 0, 0, u""},
        LineCase{"CommaIsNoDecimalPoint", "extracttext 0 10,5 20 0", 540, 0, Fx(10), 0, 0, u""},
        LineCase{"MixedCaseKeyword", "SplitIfTextIsPresent 0 0 0 0 \"Total\"", 518, 0, 0, 0, 0,
                 u"Total"},
        LineCase{"BlankLinesAndTabs", "\r\n\r\n  \t fillInfoDictEntry\t1\t20 2 10 \"Title\"\n\n",
                 549, Fx(1), Fx(20), Fx(2), Fx(10), u"Title"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Writes one line per keyword from 501 to 549, each with a zero rectangle and a quoted parameter,
// skipping the option codes and any code that has no keyword. It then expects one record per line,
// in file order.
TEST(CoordinateRead, EveryCommandKeywordGivesItsCode) {
  std::string file;
  std::vector<int32_t> codes;
  for (int32_t code = 501; code <= 549; ++code) {
    if (code >= 531 && code <= 534) continue;  // option keywords
    const char* keyword = CPCoordinateKeyword(code);
    if (keyword == nullptr) continue;
    file += std::string(keyword) + " 0 0 0 0 \"p\"\r\n";
    codes.push_back(code);
  }
  EXPECT_EQ(codes.size(), 44u);  // 501..549 without 517 and the four options
  const auto result = ReadCoordinates(file);
  ASSERT_EQ(result.error, 0u);
  ASSERT_EQ(result.count, static_cast<int32_t>(codes.size()));
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(result.records[i].code, codes[i]);
}

// Covers an empty file, blank lines only, and comment lines starting with %, including one whose
// leading spaces come before the %. includeAll is still written as 1 when no record results.
TEST(CoordinateRead, EmptyAndCommentOnlyFilesGiveNoRecord) {
  for (const char* file : {"", "\r\n\n", "% a comment\n%another 10 700 300 650\r\n   %x"}) {
    const auto result = ReadCoordinates(file);
    EXPECT_EQ(result.error, 0u) << file;
    EXPECT_EQ(result.count, 0) << file;
    EXPECT_EQ(result.includeAll, 1);
  }
}

// The count starts at 2, so records are written from index 2. "unknownword 1 2 3 1" passes the
// rectangle check (left 1 < right 3, bottom 1 < top 2) but adds no record. The two bare commands
// land at indices 3 and 4, giving a count of 5.
TEST(CoordinateRead, RecordsFollowTheFileAndStartAtTheGivenCount) {
  auto records = coordtest::MakeRecords(10);
  // Garbage in the array: a line without a parameter must not show an earlier record's text.
  std::memset(static_cast<void*>(records.data()), 0x5A, records.size() * sizeof(CPCoordinateRect));
  coordtest::TextStream file(
      "addtofilename 0 0 0 0 \"a\"\nunknownword 1 2 3 1 \"zz\"\nextracttext\naddtofilename");
  int32_t count = 2;
  ASSERT_EQ(CPReadCoordinateFile(file.stream(), records.data(), &count, 10, nullptr, nullptr,
                                 nullptr, nullptr, nullptr),
            0u);
  ASSERT_EQ(count, 5);
  EXPECT_EQ(records[2].code, 535);
  EXPECT_EQ(Text(records[2].parameter), u"a");
  EXPECT_EQ(records[3].code, 540);
  EXPECT_EQ(records[4].code, 535);
  for (int i = 3; i <= 4; ++i) {
    EXPECT_EQ(Text(records[i].parameter), u"");
    EXPECT_EQ(Text(records[i].foundText), u"");
    EXPECT_EQ(Text(records[i].previousText), u"");
    EXPECT_EQ(records[i].number1, 0);
    EXPECT_EQ(records[i].found, 0);
  }
}

// One row: the file, the expected error, how many records precede the failing line, and the single
// warning text.
struct FailureCase {
  const char* name;
  std::string file;
  ErrorNumber error;
  int32_t recordsKept;
  std::string warning;
};

class ReadFailure : public ::testing::TestWithParam<FailureCase> {};

// Exactly one warning must be shown, and the records read before the failing line stay counted.
TEST_P(ReadFailure, StopsWithWarningAndKeepsEarlierRecords) {
  const FailureCase& c = GetParam();
  const auto result = ReadCoordinates(c.file);
  EXPECT_EQ(result.error, c.error);
  EXPECT_EQ(result.count, c.recordsKept);
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_EQ(result.warnings[0], c.warning);
}

// Error 107 comes with the rectangle warnings. The check also applies to unknown and option
// keywords. A missing number counts as zero, so "addtofilename 5 10" has left 5 > right 0. In the
// first row, the valid first line is kept as 1 record.
INSTANTIATE_TEST_SUITE_P(
    Examples, ReadFailure,
    ::testing::Values(
        FailureCase{"LeftGreaterThanRight", "extracttext 0 10 10 0\nextracttext 20 700 10 650\n",
                    107, 1, "Rectangle (extracttext) left side must be less than right."},
        FailureCase{"BottomGreaterThanTop", "splitOnTextChange 0 600 10 650", 107, 0,
                    "Rectangle (splitOnTextChange) bottom side must be less than top."},
        FailureCase{"UnknownKeywordIsChecked", "nosuchword 5 10 1 0", 107, 0,
                    "Rectangle (nosuchword) left side must be less than right."},
        FailureCase{"PartialRectangleMissingNumbersAreZero", "addtofilename 5 10 \"abc\"", 107, 0,
                    "Rectangle (addtofilename) left side must be less than right."},
        FailureCase{"OptionKeywordIsChecked", "skipheader 0 -1 0 0", 107, 0,
                    "Rectangle (skipheader) bottom side must be less than top."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// After 300 valid lines, a 301st line gives 102 and one warning and keeps the count at 300. This
// holds for a command, an option and an unknown word, and includeAll stays 1. Exactly 300 lines
// read without error, and with a maximum of 1 the second line already fails.
TEST(CoordinateRead, TooManyCommandsStopAtTheMaximumWithoutWritingPastIt) {
  std::string commands;
  for (int i = 0; i < 300; ++i) commands += "extracttext 0 0 0 0\r\n";
  for (const std::string last : {"addtofilename \"x\"", "includeAll \"false\"", "nonsense"}) {
    // The array has exactly 300 records: a write past them would show under ASan.
    const auto result = ReadCoordinates(commands + last + "\r\nextracttext\r\n", 300);
    EXPECT_EQ(result.error, 102u) << last;
    EXPECT_EQ(result.count, 300) << last;
    ASSERT_EQ(result.warnings.size(), 1u);
    EXPECT_EQ(result.warnings[0],
              "Coordinate file contains too many rectangles to watch for text change.");
    EXPECT_EQ(result.includeAll, 1) << "an option past the maximum is not applied";
  }
  EXPECT_EQ(ReadCoordinates(commands, 300).error, 0u);
  const auto one = ReadCoordinates("extracttext\nextracttext", 1);
  EXPECT_EQ(one.error, 102u);
  EXPECT_EQ(one.count, 1);
}

// A null record array, a null count and a negative starting count each give error 100.
TEST(CoordinateRead, MissingRecordsOrCountGive100) {
  coordtest::TextStream file("extracttext");
  int32_t count = 0;
  EXPECT_EQ(CPReadCoordinateFile(file.stream(), nullptr, &count, 10, nullptr, nullptr, nullptr,
                                 nullptr, nullptr),
            100u);
  auto records = coordtest::MakeRecords(1);
  EXPECT_EQ(CPReadCoordinateFile(file.stream(), records.data(), nullptr, 1, nullptr, nullptr,
                                 nullptr, nullptr, nullptr),
            100u);
  count = -1;
  EXPECT_EQ(CPReadCoordinateFile(file.stream(), records.data(), &count, 1, nullptr, nullptr,
                                 nullptr, nullptr, nullptr),
            100u);
}

// Only "false" in any letter case, quoted or hex, sets 0. "no", "false " with a trailing space,
// and a bare keyword leave 1, and a later includeAll line overrides an earlier one. Option lines
// add no record.
TEST(CoordinateRead, IncludeAllTakesTrueOrFalseInAnyCase) {
  struct Case {
    const char* file;
    int32_t includeAll;
  };
  for (const Case& c : {Case{"includeAll \"FALSE\"", 0}, Case{"includeAll \"no\"", 1},
                        Case{"includeall <00660061006c00730065>", 0},
                        Case{"includeAll \"false\"\nincludeAll \"True\"", 1},
                        Case{"includeAll \"false \"", 1}, Case{"includeAll", 1}}) {
    const auto result = ReadCoordinates(c.file);
    EXPECT_EQ(result.error, 0u) << c.file;
    EXPECT_EQ(result.includeAll, c.includeAll) << c.file;
    EXPECT_EQ(result.count, 0) << c.file;
  }
}

// A bare skipheader sets 1. The name is taken literally, $ included. The 600-character name is cut
// to kCPNameUnits - 1 units, leaving room for the terminator.
TEST(CoordinateRead, SkipHeaderAndExtractFileName) {
  const auto result = ReadCoordinates("skipheader\nextractFilename \"$filename\"\n");
  EXPECT_EQ(result.error, 0u);
  EXPECT_EQ(result.count, 0);
  EXPECT_EQ(result.skipHeader, 1);
  EXPECT_EQ(result.extractName, u"$filename");

  // A name longer than its buffer is cut to the buffer.
  const auto longName = ReadCoordinates("extractFilename \"" + std::string(600, 'n') + "\"");
  EXPECT_EQ(longName.error, 0u);
  EXPECT_EQ(longName.extractName, std::u16string(kCPNameUnits - 1, u'n'));
}

// With every option output null, the option lines and even a list path that doesn't exist give no
// error, and only extracttext becomes a record.
TEST(CoordinateRead, NullOptionOutputsSwitchTheOptionsOff) {
  coordtest::TextStream file(
      "includeAll \"false\"\nskipheader\nextractFilename \"x\"\n"
      "getfilenamesfromlistinfile \"/no/such/list\"\nextracttext\n");
  auto records = coordtest::MakeRecords(4);
  int32_t count = 0;
  ASSERT_EQ(CPReadCoordinateFile(file.stream(), records.data(), &count, 4, nullptr, nullptr,
                                 nullptr, nullptr, nullptr),
            0u);
  EXPECT_EQ(count, 1);
}

// After two list lines, the output holds the second list, whose first line is "two". The unchanged
// block count after closing it shows that nothing from the first list remains allocated.
TEST(CoordinateRead, ListFileIsOpenedAndARepeatedLineClosesTheEarlierList) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("first.txt"), "one\r\n");
  testsupport::WriteFile(dir.File("second.txt"), "two\r\n");
  const int32_t blocksBefore = MMGetBlockCount();
  {
    coordtest::TextStream file("getfilenamesfromlistinfile \"" + dir.File("first.txt") +
                               "\"\ngetfilenamesfromlistinfile \"" + dir.File("second.txt") +
                               "\"\n");
    auto records = coordtest::MakeRecords(2);
    int32_t count = 0;
    SBStream list = nullptr;
    ASSERT_EQ(CPReadCoordinateFile(file.stream(), records.data(), &count, 2, nullptr, &list,
                                   nullptr, nullptr, nullptr),
              0u);
    ASSERT_NE(list, nullptr);
    char line[32] = {};
    EXPECT_EQ(SBReadLine(list, line, sizeof(line)), 0u);
    EXPECT_STREQ(line, "two");
    EXPECT_EQ(SBCloseStream(list), 0u);
  }
  // The first list's stream and file were closed by the reader.
  EXPECT_EQ(MMGetBlockCount(), blocksBefore);
}

// Silent mode 1 suppresses the warnings. The fits path is exactly kCPListPathMaxUnits long (dir +
// "/" + max - dir.size() - 1 characters), so it passes the length check and fails to open with
// 403; tooLong is one unit longer and gives 404. Every case leaves the list output null and the
// block count unchanged.
TEST(CoordinateRead, ListFileFailures) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("list.txt"), "one\r\n");
  const int32_t blocksBefore = MMGetBlockCount();
  const auto quiet = gSilentMode.exchange(1);
  struct Case {
    std::string file;
    ErrorNumber error;
  };
  const std::string tooLong = "/" + std::string(kCPListPathMaxUnits, 'a');
  const std::string fits =
      dir.path() + "/" + std::string(kCPListPathMaxUnits - dir.path().size() - 1, 'b');
  for (const Case& c : {Case{"getfilenamesfromlistinfile \"" + tooLong + "\"", 404},
                        Case{"getfilenamesfromlistinfile \"" + fits + "\"", 403},
                        Case{"getfilenamesfromlistinfile \"" + dir.File("missing") + "\"", 403},
                        // A later failure closes the list that was already opened.
                        Case{"getfilenamesfromlistinfile \"" + dir.File("list.txt") +
                                 "\"\nextracttext 5 0 0 0",
                             107}}) {
    coordtest::TextStream file(c.file);
    auto records = coordtest::MakeRecords(2);
    int32_t count = 0;
    SBStream list = nullptr;
    EXPECT_EQ(CPReadCoordinateFile(file.stream(), records.data(), &count, 2, nullptr, &list,
                                   nullptr, nullptr, nullptr),
              c.error)
        << c.file;
    EXPECT_EQ(list, nullptr);
  }
  gSilentMode.store(quiet);
  EXPECT_EQ(MMGetBlockCount(), blocksBefore);
}

// The 950-letter word is unknown, and its zero rectangle passes the check, so only the following
// extracttext counts. The second file has left 2 > right 1 and must fail with a warning shorter
// than 1000 bytes.
TEST(CoordinateRead, OverlongKeywordIsUnknownButChecked) {
  const std::string keyword(950, 'k');
  auto result = ReadCoordinates(keyword + " 0 0 0 0\nextracttext");
  EXPECT_EQ(result.error, 0u);
  EXPECT_EQ(result.count, 1);
  // The word splitontextchange followed by more letters is no keyword either.
  result = ReadCoordinates(std::string("splitontextchange") + std::string(900, 'x') + " 2 0 1 0");
  EXPECT_EQ(result.error, 107u);
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_LT(result.warnings[0].size(), 1000u);
}

// The German locale uses a comma as its decimal separator. It is restored before the ASSERTs,
// because a failing ASSERT would return and leave it active for later tests.
TEST(CoordinateRead, NumbersDoNotDependOnTheLocale) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale";
  const auto result = ReadCoordinates("extracttext 1.5 700.25 300 650");
  std::setlocale(LC_ALL, previous.c_str());
  ASSERT_EQ(result.count, 1);
  EXPECT_EQ(result.records[0].left, Fx(1.5));
  EXPECT_EQ(result.records[0].top, Fx(700.25));
}

// When options are kept, the option lines become records (532, 533, 534, with their parameters)
// and the option outputs are still set.
TEST(CoordinateRead, EditorReadingKeepsOptionLinesAsRecords) {
  const auto kept = ReadCoordinates(
      "includeAll \"false\"\nskipheader\nextractFilename \"out.txt\"\nextracttext 0 10 10 0\n", 10,
      true);
  ASSERT_EQ(kept.error, 0u);
  ASSERT_EQ(kept.count, 4);
  EXPECT_EQ(kept.records[0].code, 532);
  EXPECT_EQ(Text(kept.records[0].parameter), u"false");
  EXPECT_EQ(kept.records[1].code, 533);
  EXPECT_EQ(kept.records[2].code, 534);
  EXPECT_EQ(Text(kept.records[2].parameter), u"out.txt");
  EXPECT_EQ(kept.records[3].code, 540);
  EXPECT_EQ(kept.includeAll, 0);
  EXPECT_EQ(kept.skipHeader, 1);
  EXPECT_EQ(kept.extractName, u"out.txt");
}

// With a null includeAll output, the includeAll line adds no record while skipheader still becomes
// record 533.
TEST(CoordinateRead, EditorReadingWithoutIncludeOutputDropsIncludeAll) {
  coordtest::TextStream file("includeAll \"false\"\nskipheader\n");
  auto records = coordtest::MakeRecords(4);
  int32_t count = 0;
  ASSERT_EQ(CPReadCoordinateFileKeepOptions(file.stream(), records.data(), &count, 4, nullptr,
                                            nullptr, nullptr, nullptr),
            0u);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(records[0].code, 533);
}

// The keyword matches in any letter case, and spaces before the quote are optional. The value is
// cut to the buffer size minus one: 8 gives "a very ". An unquoted value or a short line gives 0,
// while an unclosed quote still gives 1. Case folding applies only to ASCII letters: '[' and '{'
// differ by 0x20 yet are unequal, and so are 0xE9 and 0xC9.
TEST(CoordinateKeywords, MatchKeywordValueAndHelpers) {
  char value[8];
  EXPECT_EQ(CPMatchKeywordValue("NAME  \"value\" rest", "name", value, sizeof(value)), 1);
  EXPECT_STREQ(value, "value");
  EXPECT_EQ(CPMatchKeywordValue("name\"a very long value\"", "name", value, sizeof(value)), 1);
  EXPECT_STREQ(value, "a very ");
  EXPECT_EQ(CPMatchKeywordValue("name value", "name", value, sizeof(value)), 0);
  EXPECT_EQ(CPMatchKeywordValue("nam", "name", nullptr, 0), 0);
  EXPECT_EQ(CPMatchKeywordValue("name \"x", "name", nullptr, 0), 1);
  EXPECT_EQ(CPCharsEqualNoCase('a', 'A'), 1);
  EXPECT_EQ(CPCharsEqualNoCase('[', '{'), 0);
  EXPECT_EQ(CPCharsEqualNoCase(0xE9, 0xC9), 0);
  EXPECT_STREQ(CPCoordinateKeyword(549), "fillInfoDictEntry");
  EXPECT_EQ(CPCoordinateKeyword(517), nullptr);
}

// Clearing zeroes the code, the rectangle, the found state, the parameter and the found text, but
// keeps number1, number2 and previousText.
TEST(CoordinateKeywords, ClearEmptiesCommandButKeepsNumbersAndPreviousText) {
  auto records = coordtest::MakeRecords(1);
  records[0] = coordtest::MakeRecord(523, "2", 2, 7);
  records[0].left = 5;
  records[0].found = 1;
  records[0].foundLength = 4;
  coordtest::SetText(records[0].foundText, u"ab");
  coordtest::SetText(records[0].previousText, u"prev");
  EXPECT_EQ(CPClearCoordinateRects(records.data(), 1), 0u);
  EXPECT_EQ(records[0].code, 0);
  EXPECT_EQ(records[0].left, 0);
  EXPECT_EQ(records[0].found, 0);
  EXPECT_EQ(records[0].foundLength, 0);
  EXPECT_EQ(Text(records[0].parameter), u"");
  EXPECT_EQ(Text(records[0].foundText), u"");
  EXPECT_EQ(records[0].number1, 2);
  EXPECT_EQ(records[0].number2, 7);
  EXPECT_EQ(Text(records[0].previousText), u"prev");
}

}  // namespace coord_read_test
