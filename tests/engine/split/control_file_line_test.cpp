// Reading control-file lines: ranges, names and every way a line is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/split/control_file_line.h"

namespace control_file_line_test {

struct Case {
  const char* text;
  ControlLineStatus status;
  std::vector<ControlFileRange> ranges;  // checked when status is kOk
  std::string name;                      // checked when status is kOk
};

std::string Show(const std::vector<ControlFileRange>& ranges) {
  std::string text;
  for (const ControlFileRange& range : ranges) {
    text += std::to_string(range.first) + "-" + std::to_string(range.last) + " ";
  }
  return text;
}

using S = ControlLineStatus;

class ParseLine : public ::testing::TestWithParam<Case> {};

TEST_P(ParseLine, GivesRangesAndName) {
  const Case& c = GetParam();
  ControlFileLine line;
  // The source has 20 pages.
  EXPECT_EQ(SplitByControlFileParseLine(c.text, 20, &line), c.status) << c.text;
  if (c.status != S::kOk) return;
  EXPECT_EQ(Show(line.ranges), Show(c.ranges)) << c.text;
  EXPECT_EQ(line.name, c.name) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    ControlFile, ParseLine,
    ::testing::Values(
        // Ranges in the order written; a page may come twice.
        Case{"1-3,5,8-10\tpart one.pdf", S::kOk, {{1, 3}, {5, 5}, {8, 10}}, "part one.pdf"},
        Case{"4,2,4\tx.pdf", S::kOk, {{4, 4}, {2, 2}, {4, 4}}, "x.pdf"},
        Case{"20\tlast.pdf", S::kOk, {{20, 20}}, "last.pdf"},
        Case{"1-20\tall.pdf", S::kOk, {{1, 20}}, "all.pdf"},
        // Blanks before a number, also after the hyphen; a comma just before the TAB.
        Case{" 1, 2- 3,\tb.pdf", S::kOk, {{1, 1}, {2, 3}}, "b.pdf"},
        Case{"+2-+4\tsigned.pdf", S::kOk, {{2, 4}}, "signed.pdf"},
        // White space before a number includes a TAB, as for the C library.
        Case{"1-\t2\tx.pdf", S::kOk, {{1, 2}}, "x.pdf"},
        // Ranges one after another without a comma are read as the C library reads them.
        Case{"3 5\tc.pdf", S::kOk, {{3, 3}, {5, 5}}, "c.pdf"},
        // Blanks and quotes around the name go; inside it they stay.
        Case{"1\t  \" my file.pdf \"  ", S::kOk, {{1, 1}}, "my file.pdf"},
        Case{"1\tsub/dir\\x.pdf", S::kOk, {{1, 1}}, "sub/dir\\x.pdf"},
        Case{"1\tname\twith tab", S::kOk, {{1, 1}}, "name\twith tab"},
        // Malformed: a blank between the last range and the TAB, no TAB, no number.
        Case{"1 \tname.pdf", S::kMalformed, {}, ""},
        Case{"1-3", S::kMalformed, {}, ""},
        Case{"name.pdf", S::kMalformed, {}, ""},
        Case{"1;2\tname.pdf", S::kMalformed, {}, ""},
        Case{"5-x\tname.pdf", S::kMalformed, {}, ""},
        Case{"", S::kMalformed, {}, ""},
        // Pages must satisfy 1 <= a <= b <= page count.
        Case{"3 -5\tname.pdf", S::kPageOutside, {}, ""},
        Case{"0\tname.pdf", S::kPageOutside, {}, ""},
        Case{"5-2\tname.pdf", S::kPageOutside, {}, ""},
        Case{"21\tname.pdf", S::kPageOutside, {}, ""},
        Case{"1-21\tname.pdf", S::kPageOutside, {}, ""},
        Case{"3--5\tname.pdf", S::kPageOutside, {}, ""},
        Case{"99999999999999999999999\tname.pdf", S::kPageOutside, {}, ""},
        Case{"1-4294967297\tname.pdf", S::kPageOutside, {}, ""},
        // Nothing after the TAB, and nothing before it.
        Case{"1\t", S::kEmptyName, {}, ""},
        Case{"1\t \"\" ", S::kEmptyName, {}, ""},
        Case{",\tname.pdf", S::kNoRange, {}, ""}));

TEST(ParseLine, TellsWhichRangeLiesOutside) {
  ControlFileLine line;
  ASSERT_EQ(SplitByControlFileParseLine("1-2, 7-30\tx.pdf", 20, &line), S::kPageOutside);
  EXPECT_EQ(line.badRange, "7-30");
}

TEST(ParseLine, NamesUpTo259CharactersAreTaken) {
  ControlFileLine line;
  const std::string longest(259, 'n');
  EXPECT_EQ(SplitByControlFileParseLine(("1\t" + longest + "  ").c_str(), 20, &line), S::kOk);
  EXPECT_EQ(line.name, longest);
  const std::string tooLong(260, 'n');
  EXPECT_EQ(SplitByControlFileParseLine(("1\t" + tooLong).c_str(), 20, &line), S::kNameTooLong);
}

TEST(ParseLine, NoPageFitsAnEmptyDocument) {
  ControlFileLine line;
  EXPECT_EQ(SplitByControlFileParseLine("1\tx.pdf", 0, &line), S::kPageOutside);
}

}  // namespace control_file_line_test
