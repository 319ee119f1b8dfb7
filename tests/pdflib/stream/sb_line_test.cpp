// The line reader: white space, comments, line ends, and buffers that must never overflow.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/pdflib/stream/stream_helpers.h"

namespace sb_line_test {

using sbtest::OpenStreamOn;
using sbtest::ReportCapture;

// The expected result and text of one SBReadLine call, in order.
struct Line {
  ErrorNumber result;
  std::string text;
};

// size is the buffer size given to SBReadLine, terminator included.
struct LineCase {
  const char* name;
  std::string input;
  int32_t size;
  std::vector<Line> lines;
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// The buffer holds kGuardBytes extra bytes of kGuard past size, and every byte from size on must
// be unchanged after each call.
constexpr char kGuard = '#';
constexpr int32_t kGuardBytes = 16;

class LineReaderTest : public ::testing::TestWithParam<LineCase> {
 protected:
  ReportCapture reports_;
  testsupport::TempDir dir_;
};

TEST_P(LineReaderTest, ReadsTheLinesAndWritesNothingPastTheBuffer) {
  const LineCase& c = GetParam();
  SBStream stream = OpenStreamOn(dir_.File("lines.txt"), c.input);
  ASSERT_NE(stream, nullptr);
  for (size_t i = 0; i < c.lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    std::vector<char> buffer(static_cast<size_t>(c.size + kGuardBytes), kGuard);
    EXPECT_EQ(SBReadLine(stream, buffer.data(), c.size), c.lines[i].result);
    // With size 0 nothing is written and the buffer has no terminator, so the text is compared
    // only for a positive size.
    if (c.size > 0) {
      EXPECT_EQ(std::string(buffer.data()), c.lines[i].text);
    }
    for (size_t k = static_cast<size_t>(c.size); k < buffer.size(); ++k) {
      ASSERT_EQ(buffer[k], kGuard) << "byte " << k << " written past the buffer";
    }
  }
  EXPECT_EQ(SBCloseStream(stream), 0u);
}

// A '%' after text starts a comment that is dropped, but one at a line's start is kept up to the
// next '%' ("%%EOF" gives "%"). Blank lines and leading blanks are skipped. A line longer than
// size - 1 bytes is cut and its rest dropped ("abcdef" with size 4 gives "abc", then "xy"), and
// size 1 still returns 0 per line with only the terminator written.
const LineCase kLineCases[] = {
    {"BlanksCommentAndCrLf", "  abc%def\r\nnext", 100, {{0, "abc"}, {0, "next"}, {kErrEndOfFile, ""}}},
    {"LongLineIsCut", "abcdef\nxy", 4, {{0, "abc"}, {0, "xy"}, {kErrEndOfFile, ""}}},
    {"LeadingPercentIsKept", "%PDF-1.4%x\n%%EOF", 100, {{0, "%PDF-1.4"}, {0, "%"}}},
    {"LastLineWithoutLineEnd", "1 0 obj\rlast", 100, {{0, "1 0 obj"}, {0, "last"}, {kErrEndOfFile, ""}}},
    {"EmptyLinesAreSkipped", "a\r\n\r\n\n \t b c\n", 100, {{0, "a"}, {0, "b c"}, {kErrEndOfFile, ""}}},
    {"EmptyFile", "", 100, {{kErrEndOfFile, ""}}},
    {"OnlyWhiteSpace", " \r\n\t ", 100, {{kErrEndOfFile, ""}}},
    {"ExactFit", "abc\n", 4, {{0, "abc"}}},
    {"SizeTwoKeepsOneByte", "abc\nd", 2, {{0, "a"}, {0, "d"}}},
    {"SizeOneKeepsOnlyTheTerminator", "abc\nd", 1, {{0, ""}, {0, ""}, {kErrEndOfFile, ""}}},
    {"SizeZeroWritesNothing", "abc\nd", 0, {{0, ""}, {0, ""}, {kErrEndOfFile, ""}}},
    {"TrailerLine", "trailer<</Size 5>>\r\n", 29, {{0, "trailer<</Size 5>>"}}},
};

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Cases, LineReaderTest, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With a null buffer the line is still read and dropped, so the third call reaches "%%EOF".
TEST(LineReaderNullBufferTest, DropsTheLine) {
  ReportCapture reports;
  testsupport::TempDir dir;
  SBStream stream = OpenStreamOn(dir.File("l.txt"), "startxref junk\r\n12345\r\n%%EOF");
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(SBReadLine(stream, nullptr, 0), 0u);
  EXPECT_EQ(SBReadLine(stream, nullptr, 100), 0u);  // no buffer: nothing written whatever the size
  char line[48];
  EXPECT_EQ(SBReadLine(stream, line, sizeof line), 0u);
  EXPECT_EQ(std::string(line), "%");  // a second '%' ends what is kept
  EXPECT_EQ(SBReadLine(nullptr, line, sizeof line), kErrStreamNull);
  EXPECT_EQ(SBCloseStream(stream), 0u);
}

// After "ab\r" the position is 3, between the CR and its LF.
TEST(LineReaderNullBufferTest, LeavesTheLfOfCrLfForTheNextCall) {
  ReportCapture reports;
  testsupport::TempDir dir;
  SBStream stream = OpenStreamOn(dir.File("l.txt"), "ab\r\ncd");
  ASSERT_NE(stream, nullptr);
  char line[8];
  ASSERT_EQ(SBReadLine(stream, line, sizeof line), 0u);
  int64_t position = 0;
  ASSERT_EQ(SBGetPos(stream, &position), 0u);
  EXPECT_EQ(position, 3);
  EXPECT_EQ(SBCloseStream(stream), 0u);
}

// Each line's number in the file: every line end counts (CR, LF, CR LF once), blank lines and
// what a comment or a short buffer leaves unread too.
TEST(LineNumberTest, CountsEveryLineEndFromTheStart) {
  struct Case {
    const char* name;
    std::string input;
    int32_t size;
    std::vector<int64_t> numbers;  // of the lines read, in order
  };
  const Case cases[] = {
      {"mixed line ends", "x\n\r\r\n\ny\r\rz%c\nw", 100, {1, 5, 7, 8}},
      {"leading blanks and tabs", "  a\n\t \n\tb\r\n", 100, {1, 3}},
      {"cut by the buffer", "abcdef\nxy\n", 4, {1, 2}},
      {"CR LF split across calls", "a\r\nb\r\n\r\nc", 100, {1, 2, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportCapture reports;
    testsupport::TempDir dir;
    SBStream stream = OpenStreamOn(dir.File("l.txt"), c.input);
    ASSERT_NE(stream, nullptr);
    // The number is 0 before any read, as it is for a null stream.
    EXPECT_EQ(SBLineNumber(stream), 0);
    std::vector<int64_t> numbers;
    std::vector<char> line(static_cast<size_t>(c.size));
    while (SBReadLine(stream, line.data(), c.size) == 0) numbers.push_back(SBLineNumber(stream));
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(SBCloseStream(stream), 0u);
  }
  EXPECT_EQ(SBLineNumber(nullptr), 0);
}

}  // namespace sb_line_test
