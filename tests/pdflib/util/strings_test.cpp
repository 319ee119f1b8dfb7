/*
 * Tests the string helpers at their edges: command-line splitting with quotes, tabs and a token
 * limit, and length-prefixed strings whose first byte holds the length. It also covers copy and
 * prefix helpers for null-terminated text, char16_t helpers, and the byte classes for whitespace
 * and number characters. Split and Counted turn plain std::string inputs into the shapes that
 * SplitCommandLine and the counted functions take.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pdflib/util/util.h"

namespace strings_test {

// The line is taken by value, so SplitCommandLine can work in its own mutable buffer. argv gets
// maximum + 1 slots, and only the first *result pointers are read back as C strings, so a -1
// result yields no tokens.
std::vector<std::string> Split(std::string line, int maximum, int* result) {
  std::vector<char*> argv(static_cast<size_t>(maximum) + 1, nullptr);
  *result = SplitCommandLine(line.data(), argv.data(), maximum);
  std::vector<std::string> tokens;
  for (int i = 0; i < *result; ++i) tokens.emplace_back(argv[i]);
  return tokens;
}

TEST(SplitCommandLine, QuotesTabsAndLimits) {
  struct Case {
    std::string line;
    int maximum;
    int count;
    std::vector<std::string> tokens;
  };
  // The rows fix the quote rules: a quote inside a word stays as a byte, and a tab ends even a
  // quoted token, leaving the closing quote on the next one. With maximum 4, three tokens pass and
  // four give -1.
  const Case cases[] = {
      {"x \"a b\" c", 500, 3, {"x", "a b", "c"}},
      {"", 500, 0, {}},
      {"   ", 500, 0, {}},
      {"a b c d", 4, -1, {}},
      {"a b c", 4, 3, {"a", "b", "c"}},
      {"a\"b c", 500, 2, {"a\"b", "c"}},
      {"\"a\tb\" c", 500, 3, {"a", "b\"", "c"}},
      {"-p\t\"/tmp/x y.pdf\"", 500, 2, {"-p", "/tmp/x y.pdf"}},
  };
  for (const auto& c : cases) {
    int result = 0;
    auto tokens = Split(c.line, c.maximum, &result);
    EXPECT_EQ(result, c.count) << c.line;
    // A negative count is a failure, so there are no tokens to compare.
    if (c.count >= 0) {
      EXPECT_EQ(tokens, c.tokens) << c.line;
    }
  }
}

// One byte holds the size and the bytes follow it, so a size above 255 would wrap; the inputs here
// stay below that.
std::string Counted(const std::string& s) {
  std::string out(1, static_cast<char>(s.size()));
  return out + s;
}

TEST(CountedStrings, AppendCapsAt255) {
  unsigned char dest[300] = {};
  std::string d = Counted(std::string(100, 'a'));
  std::string s = Counted(std::string(200, 'b'));
  std::memcpy(dest, d.data(), d.size());
  // 100 + 200 bytes cannot fit under a one-byte count, so the append stops at 255: dest[100] holds
  // the last 'a', and dest[101] to dest[255] hold the first 155 'b's.
  CountedAppend(reinterpret_cast<const unsigned char*>(s.data()), dest);
  EXPECT_EQ(dest[0], 255);
  EXPECT_EQ(dest[100], 'a');
  EXPECT_EQ(dest[101], 'b');
  EXPECT_EQ(dest[255], 'b');
}

TEST(CountedStrings, Comparisons) {
  auto u = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
  std::string abc = Counted("ABC"), abd = Counted("abd"), abcl = Counted("abc"), ab = Counted("ab");
  // CountedEqualNoCase ignores case but needs equal lengths, so "ABC" matches "abc" and not "ab".
  // CountedStartsWith(a, b) is 1 when a is a prefix of b.
  EXPECT_EQ(CountedEqualNoCase(u(abc), u(abd)), 0);
  EXPECT_EQ(CountedEqualNoCase(u(abc), u(abcl)), 1);
  EXPECT_EQ(CountedEqualNoCase(u(abc), u(ab)), 0);
  EXPECT_EQ(CountedCompareN(u(abcl), u(abd), 3), 1);
  EXPECT_EQ(CountedCompareN(u(abcl), u(abd), 4), 0);
  EXPECT_EQ(CountedStartsWith(u(ab), u(abcl)), 1);
  EXPECT_EQ(CountedStartsWith(u(abcl), u(ab)), 0);
}

TEST(TerminatedStrings, CopyNAndPrefixes) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  // At most n bytes are copied and a terminator follows them, so n = 3 writes four bytes and n = 0
  // writes only the terminator. A shorter source stops at its own end.
  CopyStringN(buffer, "abcdef", 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(buffer[4], 'x');  // exactly four bytes written
  CopyStringN(buffer, "abc", 0);
  EXPECT_STREQ(buffer, "");
  CopyStringN(buffer, "ab", 6);
  EXPECT_STREQ(buffer, "ab");
  char dest[16];
  // The return value is the end of the copied text, dest + 5 for "hello", so a further copy can
  // continue from it.
  char* end = CopyString("hello", dest);
  EXPECT_EQ(end, dest + 5);
  // The empty string counts as a prefix of any string, and a prefix longer than the string is not
  // one.
  EXPECT_EQ(StringIsPrefix("", "abc"), 1);
  EXPECT_EQ(StringIsPrefix("ab", "abc"), 1);
  EXPECT_EQ(StringIsPrefix("abcd", "abc"), 0);
  EXPECT_EQ(StringsEqualNoCase("Trailer", "tRAILER"), 1);
  EXPECT_EQ(StringsEqualNoCase("a", "ab"), 0);
  EXPECT_EQ(ToUpperAscii('z'), 'Z');
  // Only the ASCII letters a to z change, so a byte such as 0xE9 comes back as it was.
  EXPECT_EQ(ToUpperAscii(0xE9), 0xE9);
}

TEST(WideStrings, CopyAppendCompareFind) {
  char16_t buffer[32];
  WideCopy(buffer, u"abc");
  WideAppend(buffer, u"def");
  EXPECT_EQ(std::u16string(buffer), u"abcdef");
  // The length is counted in bytes, not characters: six char16_t give 12.
  EXPECT_EQ(WideByteLength(buffer), 12u);
  EXPECT_EQ(WideCompare(u"abc", u"abd"), -1);
  EXPECT_EQ(WideCompare(u"abd", u"abc"), 1);
  EXPECT_EQ(WideCompare(u"abc", u"abc"), 0);
  // The result is -1, 0 or 1, and a shorter string that is a prefix of the other orders first.
  EXPECT_EQ(WideCompare(u"ab", u"abc"), -1);
  EXPECT_EQ(WideFindString(buffer, u"cde"), buffer + 2);
  EXPECT_EQ(WideFindString(buffer, u"xyz"), nullptr);
  // A needle that runs past the end of the haystack, as "efgh" does against text ending in "ef",
  // is not found.
  EXPECT_EQ(WideFindString(buffer, u"efgh"), nullptr);
}

TEST(CharacterClasses, OnlyTheListedBytesCount) {
  // All 256 byte values are swept, so any byte wrongly added to or left out of a class fails.
  // Whitespace is tab, LF, CR and space only; number bytes are the digits, '-' and '.';
  // IsSignOrDigit is the same set without '.'.
  for (int ch = 0; ch < 256; ++ch) {
    bool white = ch == 9 || ch == 10 || ch == 13 || ch == 32;
    EXPECT_EQ(IsWhiteSpaceChar(ch), white ? 1 : 0) << ch;
    bool number = ch == '-' || ch == '.' || (ch >= '0' && ch <= '9');
    EXPECT_EQ(IsNumberChar(ch), number ? 1 : 0) << ch;
    EXPECT_EQ(IsSignOrDigit(ch), (number && ch != '.') ? 1 : 0) << ch;
  }
}

}  // namespace strings_test
