// The extracted-text writer of the coordinate-file split: exact bytes of the lines it writes for
// the extract commands, the gate, the separator (process-wide, kept by later runs) and the line
// ends; two runs on two threads.
#include "engine/split/extracted_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <latch>
#include <thread>
#include <vector>

#include "pdflib/stream/sb.h"
#include "tests/pdflib/coord/coord_fixture.h"
#include "tests/support/fixtures.h"

namespace extracted_text_test {

using coordtest::MakeRecord;
using coordtest::Records;

// UTF-16LE bytes of ASCII text, as the file holds it.
std::string Le(const std::string& ascii) {
  // Each ASCII character followed by a zero byte, so "AB" gives the four bytes A, 0, B, 0.
  std::string bytes;
  for (char ch : ascii) {
    bytes.push_back(ch);
    bytes.push_back('\0');
  }
  return bytes;
}

// A record as a scan would leave it: foundText holds the text as UTF-16 units and foundLength
// counts bytes, two per character, so "INV-17" gives 12; a foundFlag of 0 marks the text as not
// found.
CPCoordinateRect Found(int32_t code, const std::string& found, const std::string& parameter = "",
                       int32_t number1 = 0, int32_t number2 = 0, int32_t foundFlag = 1) {
  CPCoordinateRect record = MakeRecord(code, parameter, number1, number2);
  coordtest::SetText(record.foundText, coordtest::W(found));
  record.foundLength = static_cast<int32_t>(2 * found.size());
  record.found = foundFlag;
  return record;
}

// One page's records as the writer sees them.
struct PageEvent {
  int32_t event;
  std::vector<CPCoordinateRect> records;
  std::u16string name;  // end event: the fragment's name
  // Used by end events: the page count written after the name.
  int32_t number = 0;
};

class ExtractedTextTest : public ::testing::Test {
 protected:
  // The separator is process-wide, so it is reset to a comma before and after each test; otherwise
  // a test that sets it would change the lines of every test after it.
  void SetUp() override { SplitByCoordinateFileSetSeparator(u','); }
  void TearDown() override { SplitByCoordinateFileSetSeparator(u','); }

  // Runs the events into a new file and gives back its bytes.
  std::string Write(const std::vector<PageEvent>& events, ErrorNumber* lastOut = nullptr) {
    // Each call gets a new file, text0.txt, text1.txt and so on, created empty before it is opened
    // for writing.
    const std::string path = dir_.File("text" + std::to_string(files_++) + ".txt");
    testsupport::WriteFile(path, "");
    PFFile file = nullptr;
    EXPECT_EQ(PFOpenFile(path.c_str(), &file, kPFWrite, 0), 0u);
    CoordinateTextFile text{nullptr, 0};
    EXPECT_EQ(SBCreateOutputStream(&text.stream), 0u);
    SBAttachFile(file, text.stream);
    ErrorNumber last = 0;
    for (const PageEvent& e : events) {
      Records records(e.records.begin(), e.records.end());
      // Every event must succeed; the last result goes back through lastOut when asked for.
      last = SplitByCoordinateFileWriteText(e.event, records.data(),
                                            static_cast<int32_t>(records.size()), &text,
                                            e.name.c_str(), e.number);
      EXPECT_EQ(last, 0u);
    }
    // Closing the stream writes out what it still buffers, so the file is read only after this.
    EXPECT_EQ(SBCloseStream(text.stream), 0u);
    if (lastOut != nullptr) *lastOut = last;
    return testsupport::ReadFile(path);
  }

  static PageEvent Start(std::vector<CPCoordinateRect> records) {
    return {CoordinateTextEventStart, std::move(records), u"", 0};
  }
  static PageEvent End(std::vector<CPCoordinateRect> records, const std::u16string& name,
                       int32_t pages) {
    return {CoordinateTextEventEnd, std::move(records), name, pages};
  }

  testsupport::TempDir dir_;
  int files_ = 0;
};

struct PieceCase {
  const char* name;
  std::vector<CPCoordinateRect> records;
  // Written as ASCII; Le turns it into UTF-16LE before the comparison.
  std::string line;  // the fragment a.pdf of 3 pages
};

class ExtractPieces : public ExtractedTextTest, public ::testing::WithParamInterface<PieceCase> {};

TEST_P(ExtractPieces, LineOfFragment) {
  const PieceCase& c = GetParam();
  // Each case opens and ends one fragment with the same records; the line holds the pieces, then
  // the name, then the page count, joined by the separator and closed by CR LF.
  EXPECT_EQ(Write({Start(c.records), End(c.records, u"a.pdf", 3)}), Le(c.line));
}

// From the cases: 540 adds its found text as a piece, and a line without pieces is a bare CR LF
// with no name. 547 lets the pieces after it through only if its text contains the parameter, 548
// only if it does not, and an empty parameter counts as contained. 541 and 542 add a piece only
// when found. 546 takes words 2 to 3, cut at the last word, and adds an empty piece when it takes
// none. 545 and 543 skip characters or words after the leading spaces. 544 drops a leading
// parameter word.
INSTANTIATE_TEST_SUITE_P(
    Commands, ExtractPieces,
    ::testing::Values(
        PieceCase{"TwoRectangles", {Found(540, "INV-17"), Found(540, "2024-03-05")},
                  "INV-17,2024-03-05,a.pdf,3\r\n"},
        PieceCase{"NoPieceGivesEmptyLine", {Found(501, "INV-17")}, "\r\n"},
        PieceCase{"EmptyFoundTextIsAPiece", {Found(540, ""), Found(540, "B")}, ",B,a.pdf,3\r\n"},
        PieceCase{"OnlyIfBeforeSuppresses",
                  {Found(547, "other", "INV"), Found(540, "INV-17"), Found(540, "X")},
                  "\r\n"},
        PieceCase{"OnlyIfBeforeLets", {Found(547, "INV-17", "INV"), Found(540, "INV-17")},
                  "INV-17,a.pdf,3\r\n"},
        PieceCase{"OnlyIfAfterHasNoEffect", {Found(540, "INV-17"), Found(547, "other", "INV")},
                  "INV-17,a.pdf,3\r\n"},
        PieceCase{"OnlyIfNotSuppresses", {Found(548, "INV-17", "INV"), Found(540, "INV-17")},
                  "\r\n"},
        PieceCase{"GateSwitchesAgain",
                  {Found(548, "INV", "INV"), Found(540, "A"), Found(547, "INV", "INV"),
                   Found(540, "B")},
                  "B,a.pdf,3\r\n"},
        PieceCase{"EmptyParameterIsContained", {Found(547, "x", ""), Found(540, "A")},
                  "A,a.pdf,3\r\n"},
        PieceCase{"LineAfterStringNotFoundWritesNothing",
                  {Found(540, "A"), Found(541, "", "Total", 0, 0, 0), Found(540, "B")},
                  "A,B,a.pdf,3\r\n"},
        PieceCase{"LineAfterStringFound", {Found(542, " 12.50", "Total", 0, 0, 1)},
                  " 12.50,a.pdf,3\r\n"},
        PieceCase{"SelectedWords", {Found(546, "one two three four", "", 2, 3)},
                  "two three,a.pdf,3\r\n"},
        PieceCase{"SelectedWordsPastTheEnd", {Found(546, " one  two", "", 2, 9)},
                  "two,a.pdf,3\r\n"},
        PieceCase{"SelectedWordsNoneTaken", {Found(540, "A"), Found(546, "x y z", "", 3, 2)},
                  "A,,a.pdf,3\r\n"},
        PieceCase{"SkipCharacters", {Found(545, "  ABCDEF", "", 3)}, "DEF,a.pdf,3\r\n"},
        PieceCase{"SkipCharactersPastTheEnd", {Found(545, " AB", "", 5)}, ",a.pdf,3\r\n"},
        PieceCase{"SkipWords", {Found(543, " one two  three", "", 2)}, "three,a.pdf,3\r\n"},
        PieceCase{"SkipThisWord", {Found(544, "No. 4711 x", "No.")}, " 4711 x,a.pdf,3\r\n"},
        PieceCase{"SkipThisWordMissing", {Found(544, "  4711", "No.")}, "4711,a.pdf,3\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExtractedTextTest, SeparatorRecordAppliesAndLaterRunsKeepIt) {
  // A 529 record sets the separator from its parameter, here a semicolon, before the pieces are
  // joined.
  const std::vector<CPCoordinateRect> records{Found(529, "", ";"), Found(540, "INV-17"),
                                              Found(540, "2024-03-05")};
  EXPECT_EQ(Write({Start(records), End(records, u"a.pdf", 3)}),
            Le("INV-17;2024-03-05;a.pdf;3\r\n"));
  // A later run without the record keeps the semicolon.
  const std::vector<CPCoordinateRect> later{Found(540, "X")};
  // This later file has no 529 record, yet its line still uses the semicolon: the setting outlives
  // the run that made it.
  EXPECT_EQ(Write({Start(later), End(later, u"b.pdf", 1)}), Le("X;b.pdf;1\r\n"));
  EXPECT_EQ(SplitByCoordinateFileSeparator(), u';');
}

TEST_F(ExtractedTextTest, EmptySeparatorParameterLeavesNoSeparator) {
  const std::vector<CPCoordinateRect> records{Found(529, "", ""), Found(540, "A"),
                                              Found(540, "B")};
  // With no separator at all, pieces, name and count run together: A, B, a.pdf and 2 give
  // ABa.pdf2.
  EXPECT_EQ(Write({Start(records), End(records, u"a.pdf", 2)}), Le("ABa.pdf2\r\n"));
}

TEST_F(ExtractedTextTest, DroppedHeaderPiecesStartTheNextLine) {
  // The header's first page opens a fragment that is dropped: no end event for it.
  const std::vector<CPCoordinateRect> header{Found(540, "HEAD")};
  const std::vector<CPCoordinateRect> first{Found(540, "INV-1")};
  // Pieces are written at start events, and the end event adds name, count and line end, so HEAD
  // and INV-1 share one line with nothing between them.
  EXPECT_EQ(Write({Start(header), Start(first), End(first, u"x.pdf", 2)}),
            Le("HEADINV-1,x.pdf,2\r\n"));
}

TEST_F(ExtractedTextTest, SingleFragmentModeWritesNoLineEnd) {
  const std::vector<CPCoordinateRect> records{Found(540, "A")};
  // With start events only, pieces are written one after another with no separator, name or line
  // end.
  EXPECT_EQ(Write({Start(records), Start(records)}), Le("AA"));
}

TEST_F(ExtractedTextTest, LinesOfSeveralFragmentsAndNameWithSuffix) {
  const std::vector<CPCoordinateRect> a{Found(540, "A")};
  const std::vector<CPCoordinateRect> none{Found(501, "x")};
  // The second fragment has no piece, so its line is a bare CR LF with neither m.pdf nor 1; the
  // first name is written as given, suffix and all.
  EXPECT_EQ(Write({Start(a), End(a, u"n_1.pdf", 2), Start(none), End(none, u"m.pdf", 1)}),
            Le("A,n_1.pdf,2\r\n\r\n"));
}

TEST_F(ExtractedTextTest, OddByteLengthIsWrittenInWholeUnits) {
  // Three bytes: 'A' and a half unit 'B'; the rest of the file stays aligned.
  CPCoordinateRect record = Found(540, "AB");
  record.foundLength = 3;
  // This byte lies past the three-byte length; the expected output ends the half unit with a zero
  // byte, so the stored 0x7F never reaches the file.
  reinterpret_cast<unsigned char*>(record.foundText)[3] = 0x7F;  // not part of the text
  const std::vector<CPCoordinateRect> records{record};
  EXPECT_EQ(Write({Start(records), End(records, u"a.pdf", 1)}), Le("AB,a.pdf,1\r\n"));
}

TEST_F(ExtractedTextTest, NonAsciiUnitsAreLittleEndian) {
  CPCoordinateRect record = MakeRecord(540);
  // U+20AC is written low byte first, AC then 20, and so is the name's U+00E4, as E4 then 00.
  record.foundText[0] = u'\u20AC';
  record.foundText[1] = 0;
  record.foundLength = 2;
  const std::vector<CPCoordinateRect> records{record};
  EXPECT_EQ(Write({Start(records), End(records, u"\u00e4.pdf", 1)}),
            std::string("\xAC\x20", 2) + Le(",") + std::string("\xE4\x00", 2) + Le(".pdf,1\r\n"));
}

TEST_F(ExtractedTextTest, WithoutFileNothingHappens) {
  Records records{Found(529, "", ";"), Found(540, "A")};
  EXPECT_EQ(SplitByCoordinateFileWriteText(CoordinateTextEventStart, records.data(), 2, nullptr,
                                           u"a.pdf", 0),
            0u);
  // A file whose stream is null is treated the same as no file at all.
  CoordinateTextFile none{nullptr, 0};
  EXPECT_EQ(SplitByCoordinateFileWriteText(CoordinateTextEventEnd, records.data(), 2, &none,
                                           u"a.pdf", 1),
            0u);
  // Neither call applied the 529 record, so the separator is still the comma that SetUp left.
  EXPECT_EQ(SplitByCoordinateFileSeparator(), u',');
}

TEST_F(ExtractedTextTest, FailedWriteIsReturned) {
  // A piece larger than the stream's buffer goes straight to the file, which is full.
  const std::string full = dir_.File("full");
  if (!testsupport::MakeCharDevice(full, testsupport::kFullDevice)) {
    GTEST_SKIP() << "no device node can be made here";
  }
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFile(full.c_str(), &file, kPFWrite, 0), 0u);
  CoordinateTextFile text{nullptr, 0};
  ASSERT_EQ(SBCreateOutputStream(&text.stream), 0u);
  SBAttachFile(file, text.stream);
  // Each piece is 3000 characters, 6000 bytes in UTF-16, more than the stream's buffer according
  // to the comment above.
  Records records{Found(540, std::string(3000, 'x')), Found(540, std::string(3000, 'y'))};
  // The stream buffers a good deal before it writes: the failure comes back from the write
  // that reaches the file.
  ErrorNumber err = 0;
  // Up to 64 start events, stopping at the first nonzero result, so the failure is caught on
  // whichever write reaches the file.
  for (int i = 0; i < 64 && err == 0; ++i) {
    err = SplitByCoordinateFileWriteText(CoordinateTextEventStart, records.data(), 2, &text,
                                         u"a.pdf", 0);
  }
  EXPECT_NE(err, 0u);
  SBCloseStream(text.stream);
}

TEST_F(ExtractedTextTest, NarrowTwinWritesBytes) {
  const std::string path = dir_.File("narrow.txt");
  testsupport::WriteFile(path, "");
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFile(path.c_str(), &file, kPFWrite, 0), 0u);
  CoordinateTextFile text{nullptr, 0};
  ASSERT_EQ(SBCreateOutputStream(&text.stream), 0u);
  SBAttachFile(file, text.stream);
  // Single-byte found texts: "INV-17" and "one two three".
  Records records{MakeRecord(540), MakeRecord(546, "", 2, 2)};
  const std::string first = "INV-17";
  const std::string second = "one two three";
  // The copy includes the terminating zero, while foundLength counts only the characters, one byte
  // each.
  std::memcpy(records[0].foundText, first.c_str(), first.size() + 1);
  records[0].foundLength = static_cast<int32_t>(first.size());
  std::memcpy(records[1].foundText, second.c_str(), second.size() + 1);
  records[1].foundLength = static_cast<int32_t>(second.size());
  EXPECT_EQ(SplitByCoordinateFileWriteTextNarrow(CoordinateTextEventStart, records.data(), 2,
                                                 &text, "a.pdf", 0),
            0u);
  EXPECT_EQ(SplitByCoordinateFileWriteTextNarrow(CoordinateTextEventEnd, records.data(), 2,
                                                 &text, "a.pdf", 3),
            0u);
  ASSERT_EQ(SBCloseStream(text.stream), 0u);
  // Plain single bytes with no zero byte after each, unlike the UTF-16 writer.
  EXPECT_EQ(testsupport::ReadFile(path), "INV-17,two,a.pdf,3\r\n");
}

// Two runs at once, each with its own file and flag; one keeps switching the separator. Every
// line stays whole: pieces and name of its own run, separated by one of the two separators.
TEST_F(ExtractedTextTest, TwoRunsOnTwoThreads) {
  constexpr int kLines = 3000;
  // Both runs are ready before either writes, so their writes overlap.
  std::latch ready(2);
  auto run = [&ready](const std::string& path, char16_t separator, const std::string& piece) {
    PFFile file = nullptr;
    ASSERT_EQ(PFOpenFile(path.c_str(), &file, kPFWrite, 0), 0u);
    CoordinateTextFile text{nullptr, 0};
    ASSERT_EQ(SBCreateOutputStream(&text.stream), 0u);
    SBAttachFile(file, text.stream);
    // Only the first run carries a 529 record, setting the bar on every line; the second never
    // sets one and joins with whatever the shared setting is at that moment.
    Records records{Found(529, "", std::string(1, static_cast<char>(separator))),
                    Found(540, piece), Found(540, piece)};
    Records plain{Found(540, piece)};
    ready.arrive_and_wait();
    for (int i = 0; i < kLines; ++i) {
      Records& use = separator == u'|' ? records : plain;
      // The start event gives an empty name, and the end event gives f.pdf with the loop count i
      // as its number.
      ASSERT_EQ(SplitByCoordinateFileWriteText(CoordinateTextEventStart, use.data(),
                                               static_cast<int32_t>(use.size()), &text, u"", 0),
                0u);
      ASSERT_EQ(SplitByCoordinateFileWriteText(CoordinateTextEventEnd, use.data(),
                                               static_cast<int32_t>(use.size()), &text, u"f.pdf",
                                               i),
                0u);
    }
    ASSERT_EQ(SBCloseStream(text.stream), 0u);
  };
  const std::string a = dir_.File("a.txt");
  const std::string b = dir_.File("b.txt");
  testsupport::WriteFile(a, "");
  testsupport::WriteFile(b, "");
  std::thread first(run, a, u'|', "AAA");
  std::thread second(run, b, u',', "BBB");
  first.join();
  second.join();
  for (const auto& [path, piece] : {std::pair{a, std::string("AAA")}, std::pair{b, std::string("BBB")}}) {
    const std::string bytes = testsupport::ReadFile(path);
    // Every character written is ASCII, so the file must be whole units, each with a zero high
    // byte.
    ASSERT_EQ(bytes.size() % 2, 0u);
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 2) {
      ASSERT_EQ(bytes[i + 1], '\0');
      text.push_back(bytes[i]);
    }
    int lines = 0;
    size_t at = 0;
    // The text is split at each CR LF; every line must start with this run's own piece, never the
    // other run's, and still hold the name.
    for (size_t end = text.find("\r\n"); end != std::string::npos;
         at = end + 2, end = text.find("\r\n", at)) {
      const std::string line = text.substr(at, end - at);
      EXPECT_EQ(line.find(piece), 0u) << line;
      EXPECT_NE(line.find("f.pdf"), std::string::npos) << line;
      ++lines;
    }
    // Exactly kLines lines, and no stray bytes after the last CR LF.
    EXPECT_EQ(lines, kLines);
    EXPECT_EQ(at, text.size());
  }
}

}  // namespace extracted_text_test
