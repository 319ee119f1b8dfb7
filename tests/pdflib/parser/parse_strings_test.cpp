/*
 * Tests the parser's literal strings, hexadecimal strings and names. Each test feeds bytes through
 * a BytesStream, parses one object and compares either Describe's rendering or the raw bytes that
 * StringOf pulls out. CheckCases runs tables of inputs, and tests that hold a ReportCapture also
 * check what was or was not reported. Further tests pin the size limits (262142 bytes for both
 * string forms, 298 kept bytes for a name), where the stream stands after a name, and that the
 * heap's block count is unchanged after each string path, failing ones included.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/pdflib/parser/parse_fixture.h"

namespace parse_strings_test {

using parsetest::BytesStream;
using parsetest::Describe;
using parsetest::ReportCapture;

// The object text is compared only when result is 0, so error cases leave it empty.
struct TextCase {
  std::string input;
  ErrorNumber result;
  std::string object;  // Describe() of the result when it is 0
};

// Each case gets its own stream and a null value, and EXPECT rather than ASSERT lets the remaining
// cases run after a failure.
void CheckCases(const std::vector<TextCase>& cases) {
  for (const auto& c : cases) {
    BytesStream input(c.input);
    DobObject value = DobNullValue();
    EXPECT_EQ(input.Parse(&value), c.result) << c.input;
    if (c.result == 0) {
      EXPECT_EQ(Describe(&value, input.stream()), c.object) << c.input;
    }
  }
}

// The string is built from the returned length rather than up to a terminator, so zero bytes
// inside it are kept; a value that is not a string yields a 14-byte marker that no length check
// here can match.
std::string StringOf(const DobObject& value) {
  const unsigned char* bytes = nullptr;
  int32_t length = 0;
  if (DobGetString(&value, &bytes, &length, nullptr, nullptr) != 0) return "<not a string>";
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
}

// An unknown escape such as \q gives a zero byte. An escape's number is read like %o from at most
// three bytes: \1234 gives 0123 = 83 ('S') and then a plain '4'. The 8 in \18 is dropped after
// giving 1, \-1 gives -1 stored as 0xFF, and \400 gives 256 stored as 0x00.
TEST(ParseLiteralString, EscapesAndNesting) {
  // After a backslash, up to two line-end bytes are dropped (\r\n, \r\r, or the first two of three
  // LFs); a line end without a backslash is kept byte for byte.
  CheckCases({
      {"()", 0, "()"},
      {"(a\\(b\\)c)", 0, "(a(b)c)"},
      {"(x(y)z)", 0, "(x(y)z)"},
      {"(a(b(c)d)e)", 0, "(a(b(c)d)e)"},
      {"(\\()", 0, "(()"},  // an escaped bracket does not change the depth
      {"(\\101)", 0, "(A)"},
      {"(\\0)", 0, "(\\x00)"},
      {"(\\q)", 0, "(\\x00)"},
      {"(\\n\\r\\t\\b\\f\\\\)", 0, "(\\x0A\\x0D\\x09\\x08\\x0C\\)"},
      {"(a\\\nb)", 0, "(ab)"},
      {"(a\\\r\nb)", 0, "(ab)"},
      {"(a\\\r\rb)", 0, "(ab)"},
      {"(a\\\n\n\nb)", 0, "(a\\x0Ab)"},
      {"(\\1234)", 0, "(S4)"},
      {"(\\5x)", 0, "(\\x05x)"},
      {"(\\-1)", 0, "(\\xFF)"},
      {"(\\18)", 0, "(\\x01)"},
      {"(\\400)", 0, "(\\x00)"},
      {"(a\r\nb)", 0, "(a\\x0D\\x0Ab)"},
  });
}

// Running out of input before the depth returns to zero is reported as too large, not as an early
// end; in "((a)" the inner pair closes but the outer never does.
TEST(ParseLiteralString, UnterminatedGives10015Reported) {
  ReportCapture reports;
  CheckCases({{"(never closed", kErrStringTooLarge, ""}, {"((a)", kErrStringTooLarge, ""}});
  EXPECT_TRUE(reports.Reported(kErrStringTooLarge));
}

// The end of the file inside an escape, including one right after a line continuation, is returned
// as kErrEofBeforeData with no report.
TEST(ParseLiteralString, TheEndOfTheFileInsideAnEscapeIsReturned) {
  ReportCapture reports;
  CheckCases({{"(abc\\", kErrEofBeforeData, ""},
              {"(\\12", kErrEofBeforeData, ""},
              {"(a\\\n", kErrEofBeforeData, ""}});
  EXPECT_TRUE(reports.NothingReported());
}

// White space anywhere between digits is skipped. A lone final digit is the high half of a byte
// ("4>" gives 0x40, '@'). Non-hexadecimal bytes read as zero, and a missing '>' gives
// kErrEofBeforeData.
TEST(ParseHexString, PairsWhiteSpaceAndOddDigits) {
  CheckCases({
      {"<41 42 4>", 0, "(AB@)"},
      {"<>", 0, "()"},
      {"< >", 0, "()"},
      {"< 4 1 >", 0, "(A)"},
      {"<4\n1\t42\r>", 0, "(AB)"},
      {"<6a6B>", 0, "(jk)"},
      {"<zz>", 0, "(\\x00)"},
      {"<414", kErrEofBeforeData, ""},
  });
}

// #xx escapes become one byte. A name ends at white space, at a delimiter such as '(', '/' or '>',
// or at DEL, while bytes from 0x80 up stay in the name.
TEST(ParseName, EscapesAndEndings) {
  CheckCases({
      {"/A#42C ", 0, "/ABC"},
      {"/#41#62\n", 0, "/Ab"},
      {"/ ", 0, "/"},
      {"/a(b)", 0, "/a"},
      {"/Type/Page", 0, "/Type"},
      {"/A;B.c-d_e ", 0, "/A;B.c-d_e"},
      // Bytes from 0x80 up, as writers put names in legacy double-byte encodings there.
      {"/F\xcb\xce ", 0, "/F\xcb\xce"},
      {"/\x80\xff/B", 0, "/\x80\xff"},
      {"/\xcb\xce\xcc\xe5>>", 0, "/\xcb\xce\xcc\xe5"},
      {"/A\x7f", 0, "/A"},  // DEL is no name character
  });
}

TEST(ParseName, BytesAbove127InKeysAndValues) {
  BytesStream input("<< /Font << /F\xcb\xce 3 0 R >> /BaseFont /\xcb\xce\xcc\xe5>>");
  DobObject value = DobNullValue();
  ASSERT_EQ(input.Parse(&value), 0u);
  EXPECT_EQ(Describe(&value, input.stream()),
            "<</Font <</F\xcb\xce 3 R>> /BaseFont /\xcb\xce\xcc\xe5>>");
}

// After "/a " the stream is at 3, past the blank; after "/b" it is at 5, on the '(' that then
// parses as "(c)".
TEST(ParseName, TheByteThatEndsANameIsReadAgainUnlessWhite) {
  BytesStream input("/a /b(c)");
  DobObject value = DobNullValue();
  ASSERT_EQ(input.Parse(&value), 0u);
  EXPECT_EQ(input.Position(), 3);  // the blank is consumed
  ASSERT_EQ(input.Parse(&value), 0u);
  EXPECT_EQ(input.Position(), 5);  // '(' is read again by the next parse
  ASSERT_EQ(input.Parse(&value), 0u);
  EXPECT_EQ(Describe(&value, input.stream()), "(c)");
}

// Of 400 name bytes the first 298 are kept and the other 102 are skipped up to the blank, so the
// second parse starts at "/Next" and not inside the long name.
TEST(ParseName, LongNamesKeep298BytesAndTheRestIsDropped) {
  BytesStream input("/" + std::string(400, 'n') + " /Next ");
  DobObject value = DobNullValue();
  ASSERT_EQ(input.Parse(&value), 0u);
  EXPECT_EQ(Describe(&value, input.stream()), "/" + std::string(298, 'n'));
  ASSERT_EQ(input.Parse(&value), 0u);
  EXPECT_EQ(Describe(&value, input.stream()), "/Next");
}

TEST(ParseStringLimits, BothFormsHold262142BytesAndNoMore) {
  struct LimitCase {
    std::string input;
    ErrorNumber result;
    size_t length;
  };
  // 262142 pairs of "7a" make 262142 bytes; one more pair goes one byte over, just like the
  // 262143-byte literal.
  std::string hexAtLimit = "<";
  for (int i = 0; i < 262142; ++i) hexAtLimit += "7a";
  const LimitCase cases[] = {
      {"(" + std::string(262142, 'a') + ")", 0, 262142},
      {"(" + std::string(262143, 'a') + ")", kErrStringTooLarge, 0},
      {hexAtLimit + ">", 0, 262142},
      {hexAtLimit + "7a>", kErrStringTooLarge, 0},
  };
  for (const auto& c : cases) {
    ReportCapture reports;
    BytesStream input(c.input);
    DobObject value = DobNullValue();
    EXPECT_EQ(input.Parse(&value), c.result) << c.input.size();
    if (c.result == 0) {
      EXPECT_EQ(StringOf(value).size(), c.length);
      EXPECT_TRUE(reports.NothingReported());
    } else {
      EXPECT_TRUE(reports.Reported(kErrStringTooLarge));
    }
  }
}

// Byte i is written as the digits (i/16)%16 and i%16, so its value is i mod 256: i = 300 gives
// "2C", 44.
TEST(ParseStringLimits, AHexStringOf1000BytesIsKeptWhole) {
  std::string input = "<";
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    static const char kHex[] = "0123456789ABCDEF";
    input += kHex[(i / 16) % 16];
    input += kHex[i % 16];
    expected += static_cast<char>(((i / 16) % 16) * 16 + i % 16);
  }
  BytesStream stream(input + ">");
  DobObject value = DobNullValue();
  ASSERT_EQ(stream.Parse(&value), 0u);
  EXPECT_EQ(StringOf(value), expected);
}

// Each input is parsed after a leading number, with the block count taken between the two parses;
// the cases cover success, a larger string, too large, the end inside an escape and the end inside
// a hexadecimal string.
TEST(ParseStringMemory, TheWorkBufferIsFreedOnEveryPath) {
  const std::string inputs[] = {
      "(short)",
      "(" + std::string(5000, 'x') + ")",
      "(" + std::string(300000, 'x'),  // too large
      "(abc\\",                        // the file ends inside an escape
      "<" + std::string(3000, 'a'),    // the file ends inside a hexadecimal string
  };
  for (const auto& text : inputs) {
    ReportCapture reports;
    // A number first, so that whatever the stream sets up on its first read exists already.
    BytesStream input("1\n" + text);
    DobObject value = DobNullValue();
    ASSERT_EQ(input.Parse(&value), 0u);
    // The strings that succeed fit the heap's first block, so only a buffer left behind
    // could change the count.
    const int32_t before = MMGetBlockCount();
    // The result is not checked, since failing and succeeding inputs are mixed and only the count
    // matters.
    input.Parse(&value);
    EXPECT_EQ(MMGetBlockCount(), before) << text.substr(0, 10);
  }
}

}  // namespace parse_strings_test
