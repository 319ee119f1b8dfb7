/*
 * Checks the text the object writer produces for each kind of value through WriterTest's Written
 * helper: null, booleans, integers, 16.16 reals, references, names with # escapes, literal and hex
 * strings, and nested dictionaries and arrays with their exact spacing. Reals are read back
 * through OPScanFixed to show that the text maps to the same Fixed. The last tests cover the error
 * paths: a name atom with nothing behind it, an array that contains itself, and an output device
 * that fails.
 */
#include <clocale>
#include <string>
#include <vector>

#include "pdflib/parser/scan_number.h"
#include "tests/pdflib/writer/writer_fixture.h"
#include "tests/support/fixtures.h"

namespace object_writer_test {

using writertest::WriterTest;
using namespace std::string_literals;

TEST_F(WriterTest, ScalarsAreWrittenInTheFileFormat) {
  struct Case {
    DobObject object;
    std::string expected;
  };
  // Reals are 16.16 fixed point: 612 << 16 is the whole 612 and is written with no decimals, while
  // 0x8000 is 32768 / 65536 = 0.5 and is written with four decimals as "0.5000".
  const std::vector<Case> cases = {
      {DobNullValue(), "null"},
      {Int(-17), "-17"},
      {Int(0), "0"},
      {Int(INT32_MIN), "-2147483648"},
      {Real(612 << 16), "612"},
      {Real(0x8000), "0.5000"},
      {Real(-(5 << 14) + 1), "-1.2500"},  // -1.25 as the parser reads it
      {Real(32767 << 16), "32767"},
      {Real(-3 << 16), "-3"},
      // Where four decimals read back as another value, five that read back as this one.
      {Real(1), "0.00002"},
      {Real(-1), "-0.00003"},
      {Real(0x0001000A), "1.00015"},
      {Real(-(5 << 14)), "-1.25001"},
      {Real(INT32_MIN), "-32768"},
      {Ref(12), "12 0 R"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written(c.object), c.expected) << c.expected;
  }
  // Any nonzero raw value is true, so 7 is written like 1, and only 0 gives "false".
  DobObject yes = DobNullValue();
  DobInitBoolean(&yes, 1);
  EXPECT_EQ(Written(yes), "true");
  DobSetRawValue(&yes, 7);
  EXPECT_EQ(Written(yes), "true");
  DobSetRawValue(&yes, 0);
  EXPECT_EQ(Written(yes), "false");
}

// Reals near the ends of the range, read through the library's reading and written alone and
// in an array: the largest value is 32767.99998 (32768.0000 lies outside 16.16 for every other
// reader), and texts beyond the range are saturated by the reading to the end they reach.
TEST_F(WriterTest, RealsAtTheEndsOfTheRangeReadBackAsWritten) {
  const struct {
    const char* source;
    const char* written;
  } cases[] = {
      {"32767.99998", "32767.99998"},  // the largest value
      {"32767.99999", "32767.99998"},  // read as the largest value too
      {"32767.999999", "32767.99998"},
      {"32767.99997", "32767.99997"},
      {"32767.9999", "32767.9999"},
      {"32768.0", "32767.99998"},  // beyond the range
      {"40000.5", "32767.99998"},
      {"-32767.99998", "-32767.99998"},
      {"-32767.9999", "-32767.9999"},
      {"-32768", "-32768.0000"},  // read one unit above -32768 (the reading's 0.5)
      {"-32768.5", "-32768"},     // beyond the range: the least value, a whole
      {"-40000.25", "-32768"},
  };
  // This is the same reading that the writer's output has to survive.
  const auto read = [](const std::string& text) {
    return OPScanFixed(text.data(), text.data() + text.size());
  };
  DobObject array = Array();
  std::string all = "[";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const Fixed value = read(c.source);
    const std::string text = Written(Real(value));
    EXPECT_EQ(text, c.written);
    // A value whose low 16 bits are zero is written with no decimals, so it is checked as a double
    // times 65536; every other text must scan back to the same Fixed.
    if ((static_cast<uint32_t>(value) & 0xFFFFu) == 0) {
      EXPECT_EQ(std::stod(text) * 65536.0, value);  // a whole is read back as an integer
    } else {
      EXPECT_EQ(read(text), value);
    }
    // Each text must lie in [-32768, 32768), the 16.16 range, even when the source text lay
    // outside it.
    EXPECT_LT(std::stod(text), 32768.0);
    EXPECT_GE(std::stod(text), -32768.0);
    Append(&array, Real(value));
    all += " "s + c.written;
  }
  // Each element is preceded by a space, and the array closes with " ]", which is what the loop
  // built into all.
  EXPECT_EQ(Written(array), all + " ]");
}

TEST_F(WriterTest, RealsIgnoreTheProcessLocale) {
  // The current name is copied into a std::string because a later setlocale call may overwrite the
  // buffer that the returned pointer refers to.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no German locale";
  // The text is taken while the comma-decimal locale is active; the locale is restored before the
  // check, so a failure cannot leave it set.
  const std::string text = Written(Real(0x8000));
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(text, "0.5000");
}

TEST_F(WriterTest, NamesEscapeWhatTheParserWouldNotReadBack) {
  struct Case {
    std::string name;
    std::string expected;
  };
  // Escaped bytes become '#' and two uppercase hex digits: space, '#' itself, bytes above the
  // printable range, tab and the delimiters / ( ) % < > [ ] { }. Other printable characters such
  // as ~ ! ' * - . stay as they are.
  const std::vector<Case> cases = {
      {"Type", "/Type"},
      {"A B", "/A#20B"},
      {"F#1", "/F#231"},
      {"\xE9t\xE9", "/#E9t#E9"},
      {"a/b(c)", "/a#2Fb#28c#29"},
      {"%<>[]{}", "/#25#3C#3E#5B#5D#7B#7D"},
      {"tab\there", "/tab#09here"},
      {"~!'*-.", "/~!'*-."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written(Name(c.name)), c.expected) << c.name;
  }
}

TEST_F(WriterTest, LongNamesAreWrittenWhole) {
  // A cut name would no longer match the content stream that uses it.
  for (size_t length : {87u, 88u, 100u, 600u, 5000u}) {
    // The name ends in 'Z', so a cut at any length shows up as a wrong last byte.
    std::string name(length, 'N');
    name.back() = 'Z';
    EXPECT_EQ(Written(Name(name)), "/" + name) << length;
  }
  const std::string spaced(300, ' ');
  std::string expected = "/";
  for (size_t i = 0; i < spaced.size(); ++i) expected += "#20";
  // Each of the 300 spaces escapes to three bytes, so the written name is 901 bytes long and must
  // still come out whole.
  EXPECT_EQ(Written(Name(spaced)), expected);
}

TEST_F(WriterTest, NameOfABadAtomFails) {
  sbtest::ReportCapture capture;
  DobObject name = DobNullValue();
  // 999999 is an atom number with no name behind it, so the writer reports an error and writes
  // nothing.
  DobInitName(&name, 999999);
  ErrorNumber err = 0;
  EXPECT_EQ(Written(name, &err), "");
  EXPECT_NE(err, 0u);
}

TEST_F(WriterTest, LiteralStringsEscapeParenthesesBackslashesAndCarriageReturns) {
  struct Case {
    std::string bytes;
    std::string expected;
  };
  // Only '(', ')', '\\' and CR are escaped. LF, NUL and bytes 0x80 to 0xFF are written raw, so
  // UTF-16 text after its FE FF mark keeps its bytes except the escaped CR and ')'.
  const std::vector<Case> cases = {
      {"a(b)c", "(a\\(b\\)c)"},
      {"\\", "(\\\\)"},
      {"", "()"},
      {"x\ry", "(x\\ry)"},
      {"x\ny", "(x\ny)"},
      {"a\0b"s, "(a\0b)"s},
      {"\xFE\xFF\x00\x0D\x00)"s, "(\xFE\xFF\x00\\r\x00\\))"s},
      {"\x01\x7F\x80\xFF", "(\x01\x7F\x80\xFF)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written(String(c.bytes)), c.expected);
  }
}

TEST_F(WriterTest, LongLiteralStringIsWrittenWhole) {
  std::string bytes;
  std::string expected = "(";
  // The bytes cycle through all 256 values over 30000 positions, and expected applies the same
  // escapes as the table above.
  for (int i = 0; i < 30000; ++i) {
    const char byte = static_cast<char>(i % 256);
    bytes += byte;
    if (byte == '(' || byte == ')' || byte == '\\') expected += '\\';
    expected += byte == '\r' ? "\\r"s : std::string(1, byte);
  }
  expected += ")";
  EXPECT_EQ(Written(String(bytes)), expected);
}

TEST_F(WriterTest, HexStringsUseUpperCaseDigits) {
  // The second argument selects the hex form, with two uppercase digits per byte.
  EXPECT_EQ(Written(String("\x00\xFF\xab\x10"s, 1)), "<00FFAB10>");
  EXPECT_EQ(Written(String("", 1)), "<>");
}

TEST_F(WriterTest, DictionariesAndArraysKeepTheirSpacingAndOrder) {
  DobObject page = Dict(2);  // the third entry chains a block
  Put(&page, "Type", Name("Page"));
  DobObject box = Array();
  for (int v : {0, 0, 612, 792}) Append(&box, Int(v));
  Put(&page, "MediaBox", box);
  Put(&page, "Parent", Ref(2));
  // Each entry is preceded by a CR, each key and value is followed by a space, and ">> " closes
  // with a trailing space.
  EXPECT_EQ(Written(page),
            "<< \r/Type /Page \r/MediaBox [ 0 0 612 792 ] \r/Parent 2 0 R \r>> ");

  // A replaced value keeps its place.
  Put(&page, "Type", Name("Pages"));
  EXPECT_EQ(Written(page),
            "<< \r/Type /Pages \r/MediaBox [ 0 0 612 792 ] \r/Parent 2 0 R \r>> ");

  // An empty dictionary still gets its CR before ">> ", while an empty array is "[ ]".
  EXPECT_EQ(Written(Dict(0)), "<< \r>> ");
  EXPECT_EQ(Written(Array()), "[ ]");

  DobObject outer = Array(1);
  DobObject inner = Array();
  Append(&inner, Int(2));
  Append(&outer, Int(1));
  Append(&outer, inner);
  Append(&outer, Dict(0));
  Append(&outer, DobNullValue());
  // The inner dictionary's own trailing space plus the array's separator leave two spaces before
  // null.
  EXPECT_EQ(Written(outer), "[ 1 [ 2 ] << \r>>  null ]");
}

TEST_F(WriterTest, ArrayWithGapsWritesNulls) {
  DobObject array = Array(2);
  const DobObject five = Int(5);
  // Putting at index 3 of an empty array leaves indices 0 to 2 empty, and they are written as
  // null.
  ASSERT_EQ(DobArrayPutDirect(&array, &five, 3, heap()), 0u);
  EXPECT_EQ(Written(array), "[ null null null 5 ]");
}

TEST_F(WriterTest, UnknownTypeCodesWriteNothing) {
  DobObject odd = DobNullValue();
  // The writer writes nothing for this type code, yet the array around it still writes its
  // separating spaces, so the result holds two spaces.
  DobSetRawType(&odd, 10);
  DobSetRawValue(&odd, 1234);
  EXPECT_EQ(Written(odd), "");
  DobObject array = Array();
  Append(&array, odd);
  EXPECT_EQ(Written(array), "[  ]");
}

TEST_F(WriterTest, ValueThatContainsItselfEndsInAnError) {
  sbtest::ReportCapture capture;
  DobObject array = Array();
  Append(&array, Int(1));
  DobObject* element = nullptr;
  ASSERT_EQ(DobArrayGetDirect(&array, 0, &element), 0u);
  *element = array;  // the array is now its own first element
  ErrorNumber err = 0;
  // Writing this cycle must end with kErrMalformedObject instead of running on.
  Written(array, &err);
  EXPECT_EQ(err, static_cast<ErrorNumber>(kErrMalformedObject));
}

TEST_F(WriterTest, FailingOutputEndsTheWrite) {
  testsupport::TempDir dir;
  const std::string full = dir.File("full");
  // Writes to this device node fail; 20000 integers give output large enough to reach it during
  // the write, so DobWriteObject returns an error.
  if (!testsupport::MakeCharDevice(full, testsupport::kFullDevice)) {
    GTEST_SKIP() << "no device node can be made here";
  }
  sbtest::ReportCapture capture;
  PFFile file = nullptr;
  ASSERT_EQ(PFOpenFile(full.c_str(), &file, kPFWrite, 0), 0u);
  SBStream output = nullptr;
  ASSERT_EQ(SBCreateOutputStream(&output), 0u);
  SBAttachFile(file, output);
  DobObject array = Array(100);
  for (int i = 0; i < 20000; ++i) Append(&array, Int(i));
  EXPECT_NE(DobWriteObject(output, &array, doc_), 0u);
  SBCloseStream(output);
}

}  // namespace object_writer_test
