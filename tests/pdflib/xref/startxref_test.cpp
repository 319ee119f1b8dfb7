/*
 * Tests for OPFindStartXRef, which reads the offset on the line after the last "startxref" near
 * the end of the stream, and OPFindKeywordBackward, which searches back from the current position
 * and leaves the stream at the keyword's first byte. Inputs are byte strings in a BytesStream.
 * ReportCapture checks that a success reports nothing and that each failure reports its own error
 * number. Null streams and files too short for the search window fail as well.
 */
#include <gtest/gtest.h>

#include <string>

#include "pdflib/xref/xref.h"
#include "tests/pdflib/parser/parse_fixture.h"

namespace startxref_test {

using parsetest::BytesStream;
using parsetest::ReportCapture;

// Filler that holds no keyword, long enough for any offset the cases name.
std::string Filler(size_t size) { return std::string(size, '.') + "\n"; }

// offset is the value expected only when result is 0; failing cases leave it 0 and it is not
// checked.
struct StartCase {
  std::string name;
  std::string tail;   // appended to 20000 bytes of filler
  ErrorNumber result;
  int64_t offset;
};

// Each tail follows 20000 bytes of filler, so the file is long enough for the search. The value
// must stand on its own line after the last keyword, and it must be a positive number that lies
// inside the file; "beyond the file" names 999999 in a file of about 20030 bytes.
TEST(FindStartXRef, OffsetAfterTheLastKeyword) {
  const StartCase cases[] = {
      {"plain", "startxref\n12345\n%%EOF\n", 0, 12345},
      {"crlf", "startxref\r\n12345\r\n%%EOF\r\n", 0, 12345},
      {"cr only", "startxref\r12345\r%%EOF", 0, 12345},
      {"no eof line", "startxref\n12345", 0, 12345},
      {"blank lines", "startxref  \n\n  \n  678 \n%%EOF\n", 0, 678},
      {"two keywords", "startxref\n111\n%%EOF\nstartxref\n222\n%%EOF\n", 0, 222},
      {"trailing junk", "startxref\n999\n%%EOF\n" + std::string(500, ' '), 0, 999},
      {"same line", "startxref 12345\n%%EOF\n", kErrNoStartXRef, 0},
      {"zero", "startxref\n0\n%%EOF\n", kErrNoStartXRef, 0},
      {"negative", "startxref\n-5\n%%EOF\n", kErrNoStartXRef, 0},
      {"beyond the file", "startxref\n999999\n%%EOF\n", kErrNoStartXRef, 0},
      {"not a number", "startxref\nabc\n%%EOF\n", kErrNoStartXRef, 0},
      {"no keyword", "startxre\n12345\n%%EOF\n", kErrNoStartXRef, 0},
      {"wrong case", "STARTXREF\n12345\n%%EOF\n", kErrNoStartXRef, 0},
  };
  for (const auto& c : cases) {
    ReportCapture reports;
    BytesStream input(Filler(20000) + c.tail);
    // offset is seeded with -7 so that a success that never wrote the output would show.
    int64_t offset = -7;
    EXPECT_EQ(OPFindStartXRef(input.stream(), &offset), c.result) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(offset, c.offset) << c.name;
      EXPECT_TRUE(reports.NothingReported()) << c.name;
    } else {
      EXPECT_TRUE(reports.Reported(c.result)) << c.name;
    }
  }
}

// The keyword and offset here are well formed, but the file is padded to only 150 bytes, shorter
// than the search window, and that alone makes the call fail.
TEST(FindStartXRef, AFileShorterThanTheSearchWindowFails) {
  ReportCapture reports;
  std::string text = "%PDF-1.4\nxref\n0 1\n0000000000 65535 f\r\ntrailer<</Size 1>>\n";
  text += "startxref\n9\n%%EOF\n";
  text.resize(150, ' ');
  BytesStream input(text);
  int64_t offset = 0;
  EXPECT_EQ(OPFindStartXRef(input.stream(), &offset), kErrNoStartXRef);
  EXPECT_TRUE(reports.Reported(kErrNoStartXRef));
}

TEST(FindStartXRef, AnEmptyFileFails) {
  ReportCapture reports;
  BytesStream input("");
  // An empty stream fails with kErrNoStartXRef, here with a null output pointer.
  EXPECT_EQ(OPFindStartXRef(input.stream(), nullptr), kErrNoStartXRef);
}

TEST(FindKeywordBackward, FindsTheLastKeywordWhereverItLies) {
  // Positions around the 200-byte windows (which overlap by the keyword) and around the
  // chunks the search reads, counted from the end of a 150000-byte file.
  const std::string keyword = "startxref";
  const size_t size = 150000;
  // The keyword is 9 bytes long. fromEnd 9 puts it in the last 9 bytes (at 149991), while 149991
  // puts it at byte 9 near the start. The values in between sit on either side of the window and
  // chunk edges named above.
  for (const size_t fromEnd : {9ul, 10ul, 199ul, 200ul, 201ul, 207ul, 208ul, 209ul, 395ul,
                               400ul, 65530ul, 65536ul, 65540ul, 131080ul, 149990ul, 149991ul}) {
    std::string text(size, 'x');
    const size_t at = size - fromEnd;
    text.replace(at, keyword.size(), keyword);
    BytesStream input(text);
    // The search begins from the end of the file.
    ASSERT_EQ(SBSeek(input.stream(), static_cast<int64_t>(size), 1), 0u);
    EXPECT_EQ(OPFindKeywordBackward(input.stream(), keyword.c_str()), 0u) << fromEnd;
    // On success the stream is left at the keyword's first byte: at = size - fromEnd.
    EXPECT_EQ(input.Position(), static_cast<int64_t>(at)) << fromEnd;
  }
}

// The search starts from position 600, so the "xref" at 700 lies after it and is ignored; the one
// at 100 is found.
TEST(FindKeywordBackward, SearchesBackFromTheCurrentPosition) {
  std::string text(1000, 'x');
  text.replace(100, 4, "xref");
  text.replace(700, 4, "xref");
  BytesStream input(text);
  ASSERT_EQ(SBSeek(input.stream(), 600, 1), 0u);
  EXPECT_EQ(OPFindKeywordBackward(input.stream(), "xref"), 0u);
  EXPECT_EQ(input.Position(), 100);
}

// kErrUnsuccessful comes back both from the end of a file with no keyword and from position 0,
// where there is nothing before to search.
TEST(FindKeywordBackward, NotFoundIs102) {
  BytesStream input(std::string(5000, 'x'));
  ASSERT_EQ(SBSeek(input.stream(), 5000, 1), 0u);
  EXPECT_EQ(OPFindKeywordBackward(input.stream(), "startxref"), kErrUnsuccessful);
  ASSERT_EQ(SBSeek(input.stream(), 0, 1), 0u);
  EXPECT_EQ(OPFindKeywordBackward(input.stream(), "startxref"), kErrUnsuccessful);
}

// A null stream gives kErrStreamNull from both calls, and the error is reported.
TEST(FindKeywordBackward, ABadStreamIsReported301) {
  ReportCapture reports;
  EXPECT_EQ(OPFindKeywordBackward(nullptr, "startxref"), kErrStreamNull);
  EXPECT_EQ(OPFindStartXRef(nullptr, nullptr), kErrStreamNull);
  EXPECT_TRUE(reports.Reported(kErrStreamNull));
}

}  // namespace startxref_test
