/*
 * Tests the coordinate-file writer, which turns each rectangle record into one CRLF-ended text
 * line made of a keyword, four coordinates in points and, for commands that take one, a parameter
 * in angle brackets. Lines are checked one at a time through CoordinateFileLine, and whole files
 * are written through a PF file attached to an SB output stream. CoordinateFileFirstLongLine is
 * checked against the reader's line limit. A locale-parameterised round trip writes every known
 * code and reads the file back with both coordinate-file readers.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "apps/viewer-plugin/command_catalogue.h"
#include "apps/viewer-plugin/coord_writer.h"
#include "pdflib/file/pf.h"
#include "pdflib/stream/sb.h"
#include "tests/support/fixtures.h"

namespace coord_writer_test {

// Converts points to the 16.16 fixed-point value stored in a record, for example P(72) is 72 *
// 65536 = 4718592. The cast truncates toward zero, and negative values take part in the rounding
// check further down.
constexpr Fixed P(double points) { return static_cast<Fixed>(points * 65536.0); }

CPCoordinateRect Rect(int32_t code, double l, double t, double r, double b,
                      const std::u16string& parameter = u"") {
  // Value-initialising zeroes every field, so the parameter copied below stays zero-terminated and
  // unset fields read as zero.
  CPCoordinateRect record{};
  record.code = code;
  record.left = P(l);
  record.top = P(t);
  record.right = P(r);
  record.bottom = P(b);
  // Copies the units without a terminator and relies on the zeroed record to end the string.
  std::memcpy(record.parameter, parameter.data(), parameter.size() * sizeof(char16_t));
  return record;
}

// Writes the table to a file and returns the file's bytes.
std::string WriteToFile(const testsupport::TempDir& dir, const std::vector<CPCoordinateRect>& table,
                        ErrorNumber* result = nullptr) {
  const std::string path = dir.File("out.crd");
  // The PF calls return 0 on success. The stream is closed before the bytes are read back so that
  // everything written is in the file.
  EXPECT_EQ(PFCreateFileFromPath(path.c_str(), 1, 0), 0);
  PFFile file = nullptr;
  EXPECT_EQ(PFOpenFile(path.c_str(), &file, kPFWrite, 0), 0);
  SBStream stream = nullptr;
  EXPECT_EQ(SBCreateOutputStream(&stream), 0);
  SBAttachFile(file, stream);
  const ErrorNumber err = CoordinateFileWrite(stream, table.data(),
                                              static_cast<int32_t>(table.size()), nullptr, 0, 1, 0);
  // The write's result is passed out only on request, so tests that check just the bytes can
  // ignore it.
  if (result != nullptr) *result = err;
  EXPECT_EQ(SBCloseStream(stream), 0);
  return testsupport::ReadFile(path);
}

TEST(CoordinateFileWriter, WritesTheExampleLineByteForByte) {
  // Code 513 writes its keyword, the four sides with six decimals, and the parameter as four
  // lowercase hex digits per UTF-16 unit: "Inv" becomes 0049 006e 0076.
  EXPECT_EQ(CoordinateFileLine(Rect(513, 72, 720, 300, 650, u"Inv")),
            "splitIfTextContainedInBox 72.000000 720.000000 300.000000 650.000000 "
            "<0049006e0076>\r\n");
}

TEST(CoordinateFileWriter, EdgeCases) {
  struct Case {
    const char* what;
    CPCoordinateRect record;
    std::string line;
  };
  // Each case pins one rule. Code 0 writes noop and -1 writes a dash separator. A string command
  // with an empty parameter still writes "<>". A command without a string drops its parameter.
  // Code 517 has no keyword, so its whole line is "unknown command". Units outside ASCII are
  // written as their hex values.
  const Case cases[] = {
      {"no command", Rect(0, 1, 2, 3, 1), "noop 1.000000 2.000000 3.000000 1.000000\r\n"},
      {"separator", Rect(-1, 0, 0, 0, 0),
       "---------------------------- 0.000000 0.000000 0.000000 0.000000\r\n"},
      {"empty string parameter", Rect(518, 0, 10, 5, 0),
       "splitIfTextIsPresent 0.000000 10.000000 5.000000 0.000000 <>\r\n"},
      {"command without string ignores its parameter", Rect(501, 0, 1, 1, 0, u"x"),
       "splitOnTextChange 0.000000 1.000000 1.000000 0.000000\r\n"},
      {"negative coordinates", Rect(501, -12.5, -1, -0.25, -3),
       "splitOnTextChange -12.500000 -1.000000 -0.250000 -3.000000\r\n"},
      {"reader's command without slot and without parameter", Rect(512, 1, 2, 3, 1, u"x"),
       "includeIfNoTextContainedInBox 1.000000 2.000000 3.000000 1.000000\r\n"},
      {"reader's command without slot with its parameter", Rect(545, 1, 2, 3, 1, u"3"),
       "extracttextskipcharacters 1.000000 2.000000 3.000000 1.000000 <0033>\r\n"},
      {"a code nobody knows", Rect(517, 1, 2, 3, 1), "unknown command\r\n"},
      {"non-ASCII units", Rect(535, 0, 0, 0, 0, u"\u00e9\u4e2d\uffff"),
       "addToFilename 0.000000 0.000000 0.000000 0.000000 <00e94e2dffff>\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(CoordinateFileLine(c.record), c.line) << c.what;
}

TEST(CoordinateFileWriter, EmptyTableWritesAnEmptyFileAndNullTableNothing) {
  testsupport::TempDir dir;
  EXPECT_EQ(WriteToFile(dir, {}), "");
  // A null stream and table give error 100 even when the count is nonzero.
  EXPECT_EQ(CoordinateFileWrite(nullptr, nullptr, 3, nullptr, 0, 1, 0), 100);
}

TEST(CoordinateFileWriter, LongestParameterIsComposedWhole) {
  CPCoordinateRect record = Rect(518, 0, 0, 0, 0);
  // Fills the parameter to its last usable unit so that the longest possible line is built. At
  // four hex digits per unit it passes 16000 characters, and the "0061>" ending shows the final
  // unit was not cut.
  for (int i = 0; i < kCPRectTextUnits - 1; ++i) record.parameter[i] = u'a';
  record.parameter[kCPRectTextUnits - 1] = 0;
  const std::string line = CoordinateFileLine(record);
  EXPECT_GT(line.size(), 16000u);
  EXPECT_EQ(line.substr(line.size() - 7), "0061>\r\n");
}

TEST(CoordinateFileWriter, FindsTheFirstLineTheReaderWouldCut) {
  std::vector<CPCoordinateRect> table{Rect(501, 0, 1, 1, 0), Rect(518, 0, 1, 1, 0),
                                      Rect(518, 0, 1, 1, 0)};
  // -1 means every line fits.
  EXPECT_EQ(CoordinateFileFirstLongLine(table.data(), 3), -1);
  // 997 characters fit, 998 do not.
  const size_t fixedPart = CoordinateFileLine(table[1]).size() - 2;  // "... <>"
  // The largest whole number of units that still fits. One more unit passes kCoordinateLineMax,
  // and the function then reports index 1 even though index 2 is short.
  const size_t units = (kCoordinateLineMax - fixedPart) / 4;
  for (size_t i = 0; i < units; ++i) table[1].parameter[i] = u'b';
  ASSERT_LE(CoordinateFileLine(table[1]).size() - 2, static_cast<size_t>(kCoordinateLineMax));
  EXPECT_EQ(CoordinateFileFirstLongLine(table.data(), 3), -1);
  table[1].parameter[units] = u'b';
  EXPECT_EQ(CoordinateFileFirstLongLine(table.data(), 3), 1);
}

// A rectangle per code 501-549 but 517, parameters ASCII, Latin-1 and CJK, written and read
// back by the splitter's reader: every command in order, the options as outputs; the editor's
// reading keeps the option lines too.
class RoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(RoundTrip, EveryCommandComesBack) {
  // Saves the current locale so it can be restored before reading, so that only the writer runs
  // under the tested locale.
  const char* saved = std::setlocale(LC_ALL, nullptr);
  const std::string before = saved != nullptr ? saved : "C";
  const bool localeSet = std::setlocale(LC_ALL, GetParam()) != nullptr;
  // A missing locale skips the test, but "C" must always work.
  if (!localeSet && std::string(GetParam()) != "C") GTEST_SKIP() << GetParam() << " missing";
  std::vector<CPCoordinateRect> table;
  const std::u16string parameters[] = {u"12 3 Inv", u"caf\u00e9 \u00c4", u"\u65e5\u672c 4"};
  // 517 is left out because the writer has no keyword for it (see the edge cases above).
  for (int32_t code = 501; code <= 549; ++code) {
    if (code == 517) continue;
    // The coordinates depend on the code, and each bottom is negative, for example code 510 gives
    // 10.5, 690, 110.25 and -10.5.
    const double base = code - 500;
    std::u16string parameter = parameters[code % 3];
    if (code == 532) parameter = u"false";
    if (code == 531) parameter = u"";  // a list file would have to exist
    table.push_back(Rect(code, base + 0.5, 700 - base, base + 100.25, -base - 0.5, parameter));
  }
  testsupport::TempDir dir;
  ErrorNumber result = -1;
  const std::string bytes = WriteToFile(dir, table, &result);
  ASSERT_EQ(result, 0);
  // Restores the saved locale before reading.
  std::setlocale(LC_ALL, before.c_str());

  const auto read = [&](bool keepOptions, std::vector<CPCoordinateRect>* records,
                        char16_t* fileName, int32_t* includeAll, int32_t* skipHeader) {
    PFFile file = nullptr;
    EXPECT_EQ(PFOpenFile(dir.File("out.crd").c_str(), &file, kPFReadShared, 0), 0);
    SBStream stream = nullptr;
    EXPECT_EQ(SBOpenStream(file, &stream), 0);
    // Room for 60 records, more than the 48 written. The vector is then cut to the count the
    // reader reports.
    records->assign(60, CPCoordinateRect{});
    int32_t count = 0;
    const ErrorNumber err =
        keepOptions ? CPReadCoordinateFileKeepOptions(stream, records->data(), &count, 60, fileName,
                                                      nullptr, includeAll, skipHeader)
                    : CPReadCoordinateFile(stream, records->data(), &count, 60, fileName, nullptr,
                                           includeAll, skipHeader, nullptr);
    EXPECT_EQ(err, 0);
    SBCloseStream(stream);
    records->resize(static_cast<size_t>(count));
  };
  std::vector<CPCoordinateRect> records;
  char16_t fileName[kCPNameUnits] = {};
  int32_t includeAll = 1, skipHeader = 0;
  read(false, &records, fileName, &includeAll, &skipHeader);
  // The plain reader uses codes 531 to 534 to set its outputs, for example the file name comes
  // from code 534's parameter, parameters[0]. It does not return them as records, which leaves 48
  // - 4 = 44.
  EXPECT_EQ(includeAll, 0);
  EXPECT_EQ(skipHeader, 1);
  EXPECT_EQ(std::u16string(fileName), parameters[534 % 3]);
  ASSERT_EQ(records.size(), 44u);
  size_t next = 0;
  for (const CPCoordinateRect& original : table) {
    if (original.code >= 531 && original.code <= 534) continue;
    const CPCoordinateRect& back = records[next++];
    SCOPED_TRACE("code " + std::to_string(original.code));
    EXPECT_EQ(back.code, original.code);
    EXPECT_EQ(back.left, original.left);
    EXPECT_EQ(back.top, original.top);
    EXPECT_EQ(back.right, original.right);
    // An exact negative value comes back one unit above (the format's rounding).
    EXPECT_EQ(back.bottom, original.bottom + 1);
    // Codes whose parameter the reader does not keep. They come back empty.
    const bool noParameter = original.code == 501 || original.code == 511 ||
                             original.code == 512 || original.code == 520 ||
                             original.code == 522 || original.code == 536 || original.code == 540;
    std::u16string expected = noParameter ? u"" : std::u16string(original.parameter);
    // Code 529 keeps only the first unit of its parameter.
    if (original.code == 529) expected = expected.substr(0, 1);
    EXPECT_EQ(std::u16string(back.parameter), expected);
    if (original.code == 523 || original.code == 543 || original.code == 545) {
      // For these codes number1 takes a leading number from the parameter. Only parameters[0], "12
      // 3 Inv", starts with one, so 543 gets 12 while 523 and 545 get 0.
      EXPECT_EQ(back.number1, original.code % 3 == 0 ? 12 : 0);
    }
  }
  std::vector<CPCoordinateRect> kept;
  read(true, &kept, fileName, &includeAll, &skipHeader);
  // The option-keeping reader returns all 48 records in the order they were written.
  ASSERT_EQ(kept.size(), 48u);
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].code, table[i].code);
}

// "de_DE.UTF-8" uses a comma as its decimal separator, so this instance checks that the writer's
// decimals do not follow the locale.
INSTANTIATE_TEST_SUITE_P(Locales, RoundTrip, ::testing::Values("C", "de_DE.UTF-8"));

}  // namespace coord_writer_test
