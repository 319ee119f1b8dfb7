// Content tokens: the readers of numbers, names, strings and markers, and the token stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdflib/content/cp_context.h"
#include "pdflib/content/cp_tokens.h"
#include "tests/pdflib/content/text_source_fixture.h"

namespace cp_tokens_test {

using cptest::Item;
using cptest::MemoryPage;
using cptest::Parsed;
using cptest::QuietReports;

// One token left on the stack after a parse.
struct Token {
  int32_t kind;
  std::string text;  // name text, or the string block's bytes
  Fixed number;
  uintptr_t value;
};

std::vector<Token> Tokens(CPParseContext context) {
  std::vector<Token> tokens;
  for (int32_t i = 0; i < CPGetTokenCount(context); ++i) {
    Token token{};
    EXPECT_EQ(CPGetTokenKind(i, &token.kind, context), 0u);
    EXPECT_EQ(CPGetTokenValue(i, &token.value, context), 0u);
    if (token.kind == kCPTokenName) token.text = reinterpret_cast<const char*>(token.value);
    if (token.kind == kCPTokenNumber) token.number = *reinterpret_cast<const Fixed*>(token.value);
    if (token.kind == kCPTokenString) {
      const void* block = reinterpret_cast<const void*>(token.value);
      token.text.assign(reinterpret_cast<const char*>(CPStringBytes(block)),
                        CPStringLength(block));
    }
    tokens.push_back(token);
  }
  return tokens;
}

// Parses contents that leave their operands on the stack (the stack is kept after the end).
std::vector<Token> ParseTokens(const std::string& contents, ErrorNumber expected = 0) {
  MemoryPage page;
  Parsed parsed;
  page.Parse(contents, &parsed);
  EXPECT_EQ(parsed.error, expected) << contents.substr(0, 60);
  if (parsed.context() == nullptr) return {};
  return Tokens(parsed.context());
}

// Little-endian units of a literal string of ASCII text.
std::string Units(const std::string& text) {
  std::string bytes;
  for (char ch : text) {
    bytes += ch;
    bytes += '\0';
  }
  return bytes;
}

TEST(ContentNumbers, TextBecomesFixedRoundedAsSpecified) {
  struct Case {
    const char* text;
    Fixed value;
  };
  const Case cases[] = {
      {"1.5", 98304},       {"-1.5", -98303},     {".5", 32768},     {"-.5", -32767},
      {"5.", 327680},       {"0", 0},             {"-0", 0},         {"12", 12 << 16},
      {"32767.99999", 0x7FFFFFFF}, {"99999999999", 0x7FFFFFFF},
      {"-99999999999", INT32_MIN}, {"0.0000152587890625", 1},
      {"1-2", 65536},       // the text is read up to where a number stops
      {"1.2.3", 78643},     // 1.2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<Token> tokens = ParseTokens(c.text);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].kind, kCPTokenNumber);
    EXPECT_EQ(tokens[0].number, c.value);
  }
}

TEST(ContentNumbers, UnreadableTextTakesThePreviousNumber) {
  std::vector<Token> tokens = ParseTokens("- 7 . --3 .-");
  ASSERT_EQ(tokens.size(), 5u);
  EXPECT_EQ(tokens[0].number, 0);  // before any number
  EXPECT_EQ(tokens[1].number, 7 << 16);
  EXPECT_EQ(tokens[2].number, 7 << 16);
  EXPECT_EQ(tokens[3].number, 7 << 16);
  EXPECT_EQ(tokens[4].number, 7 << 16);
}

TEST(ContentNumbers, TextBeyondTheBufferIsReadAndDropped) {
  // 1 followed by 500 zeros: the first 400 characters are read (and saturate), the rest is
  // dropped, and the next token is read normally.
  std::vector<Token> tokens = ParseTokens("1" + std::string(500, '0') + " 2");
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].number, 0x7FFFFFFF);
  EXPECT_EQ(tokens[1].number, 2 << 16);
  tokens = ParseTokens("0." + std::string(600, '0') + "1 3");
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].number, 0);
  EXPECT_EQ(tokens[1].number, 3 << 16);
}

// What a token stack holds, one entry per token: "/name", "(string)", "[", "]", "<<>>" or "#n".
std::string Describe(const std::vector<Token>& tokens) {
  std::string out;
  for (const Token& token : tokens) {
    if (!out.empty()) out += ' ';
    switch (token.kind) {
      case kCPTokenName: out += "/" + token.text; break;
      case kCPTokenString: {
        out += '(';
        for (size_t i = 0; i < token.text.size(); i += 2) out += token.text[i];
        out += ')';
        break;
      }
      case kCPTokenArrayStart: out += '['; break;
      case kCPTokenArrayEnd: out += ']'; break;
      case kCPTokenDict: out += "<<>>"; break;
      case kCPTokenNumber: out += "#" + std::to_string(token.number >> 16); break;
      default: out += "?"; break;
    }
  }
  return out;
}

// A name runs up to white space or a delimiter, as in the object syntax, and its #xx escapes
// stand for their bytes; bytes from 0x80 up are name characters.
TEST(ContentNames, EndAtWhiteSpaceOrADelimiter) {
  const struct {
    std::string contents;
    std::string tokens;
  } cases[] = {
      {"/F1[", "/F1 ["},
      {"/ Spaced", "/Spaced"},  // white space before the first character is skipped
      {"/A/B", "/A /B"},
      {"/C<</D 1>>", "/C <<>>"},
      {"/E%note\n/F", "/E /F"},
      {"/Lang(es-US)/MCID 0", "/Lang (es-US) /MCID #0"},
      {"/H]/I>>", "/H ] /I"},  // ">>" without its "<<" changes nothing
      {"/(x)", "/ (x)"},       // a '/' directly followed by a delimiter: the empty name
      {"/F\xcb\xce\x80\xff 1", "/F\xcb\xce\x80\xff #1"},
      {"/A#42C", "/ABC"},
      {"/I#6d2", "/Im2"},
      {"/A#20B/C", "/A B /C"},
      {"/A#cb#CE", "/A\xcb\xce"},
      // A '#' without two hexadecimal digits, and "#00", are kept as they are.
      {"/A#4 /B#G1 /C#00 /D#", "/A#4 /B#G1 /C#00 /D#"},
      {"/A#4(x)/B#(y)", "/A#4 (x) /B# (y)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents);
    EXPECT_EQ(Describe(ParseTokens(c.contents)), c.tokens);
  }
}

TEST(ContentNames, LongNameIsCutAndItsLastCharacterStartsTheNextToken) {
  QuietReports quiet;
  // 400 characters fill the name buffer exactly (its terminator has its own byte); the 400th
  // character is read again as the first of a number that goes on with "2".
  std::vector<Token> tokens = ParseTokens("/" + std::string(399, 'a') + "12 ");
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].text, std::string(399, 'a') + "1");
  EXPECT_EQ(tokens[1].number, 12 << 16);
}

TEST(ContentStrings, LiteralStringsAndTheirEscapes) {
  struct Case {
    const char* contents;
    std::string text;
  };
  const Case cases[] = {
      {"(a(b)c)", "a(b)c"},
      {"(a\\)b)", "a)b"},
      {"(a\\(b)", "a(b"},
      {"(\\101)", "A"},
      {"(\\1a)", "\x01" "a"},
      {"(\\0053)", "\x05" "3"},
      {"(\\1)", "\x01"},  // the character after a short octal escape may close the string
      {"(\\12\\))", "\n)"},
      {"(\\-1)", "\xff"},
      {"(\\8)", std::string(1, '\0')},  // not an octal digit: the value 0
      {"(\\q)", "q"},
      {"(\\\\)", "\\"},
      {"(\\n\\r\\t\\b\\f)", "\n\r\t\b\f"},
      {"(ab\\\ncd)", "abcd"},
      {"(ab\\\r\ncd)", "abcd"},
      {"(ab\\\n)", "ab"},
      {"(line\nbreak)", "line\nbreak"},
      {"()", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    std::vector<Token> tokens = ParseTokens(c.contents);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].kind, kCPTokenString);
    EXPECT_EQ(tokens[0].text, Units(c.text));
  }
}

TEST(ContentStrings, HexStringsHoldBigEndianCodes) {
  struct Case {
    const char* contents;
    std::string bytes;  // the block's bytes (little-endian units)
  };
  const Case cases[] = {
      {"<4865>", std::string("\x65\x48", 2)},
      {"<48 65\t6C>", std::string("\x65\x48\x6c", 3)},
      {"<41>", "A"},  // one byte: no code
      {"<4>", "@"},   // an odd final digit gets a 0
      {"<>", ""},
      {"<aBcD>", std::string("\xcd\xab", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    std::vector<Token> tokens = ParseTokens(c.contents);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].kind, kCPTokenString);
    EXPECT_EQ(tokens[0].text, c.bytes);
  }
}

TEST(ContentStrings, BrokenStringsAndTheirErrors) {
  QuietReports quiet;
  // A line end or another character in a hex string is a bad token.
  ParseTokens("<48\n65>", kErrBadDrawingToken);
  ParseTokens("<4x>", kErrBadDrawingToken);
  // The end of the contents inside a string: reported by the reader, and the page ends there.
  EXPECT_TRUE(ParseTokens("(never closed").empty());
  ParseTokens("<4865", kErrBadDrawingToken);
  // The longest literal string, and one character more.
  std::vector<Token> tokens = ParseTokens("(" + std::string(131071, 'x') + ")");
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].text.size(), 262142u);
  gFirstErrorCode.store(0);
  ParseTokens("(" + std::string(131072, 'x') + ")", kErrBadDrawingToken);
  EXPECT_EQ(GetFirstErrorCode(), kErrStringTooLarge);
  tokens = ParseTokens("<" + std::string(262142 * 2, 'a') + ">");
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].text.size(), 262142u);
  ParseTokens("<" + std::string(262143 * 2, 'a') + ">", kErrBadDrawingToken);
}

TEST(ContentMarkers, ArraysDictionariesAndConstants) {
  std::vector<Token> tokens =
      ParseTokens("[1 (a)] << /A << /B 2 >> /C [3] >> >> true TRUE false FALSE null");
  std::vector<int32_t> kinds;
  for (const Token& token : tokens) kinds.push_back(token.kind);
  EXPECT_EQ(kinds, (std::vector<int32_t>{kCPTokenArrayStart, kCPTokenNumber, kCPTokenString,
                                         kCPTokenArrayEnd, kCPTokenDict, kCPTokenBoolean,
                                         kCPTokenBoolean, kCPTokenBoolean, kCPTokenBoolean,
                                         kCPTokenNull}));
  EXPECT_EQ(tokens[5].value, 1u);
  EXPECT_EQ(tokens[6].value, 1u);
  EXPECT_EQ(tokens[7].value, 0u);
  EXPECT_EQ(tokens[8].value, 0u);
  // The inner ">>" closes the inner dictionary, leaving the outer start; the second ">>"
  // closes the outer one; the third finds no start and changes nothing.
}

TEST(ContentStack, FullStackEndsTheInterpretation) {
  QuietReports quiet;
  std::string contents;
  for (int i = 0; i < 8000; ++i) contents += "/P BMC ";
  std::vector<Token> tokens = ParseTokens(contents);
  EXPECT_EQ(tokens.size(), 8000u);
  for (const char* extra : {"/P BMC", "1", "[", "]", "<<", "null", "<41>"}) {
    SCOPED_TRACE(extra);
    ParseTokens(contents + extra, kErrBadDrawingToken);
  }
  // A literal string that finds no room is dropped and the interpretation goes on.
  EXPECT_EQ(ParseTokens(contents + "(s) BT ET").size(), 8000u);
}

TEST(ContentStack, PopsAndTheirKinds) {
  QuietReports quiet;
  MemoryPage page;
  Parsed parsed;
  page.Parse("/N 1.5 (s)", &parsed);
  ASSERT_EQ(parsed.error, 0u);
  CPParseContext context = parsed.context();
  void* block = nullptr;
  EXPECT_EQ(CPPopString(&block, context), 0u);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(CPStringLength(block), 2u);
  Fixed value = 0;
  EXPECT_EQ(CPPopFixed(&value, context), 1);
  EXPECT_EQ(value, 98304);
  EXPECT_EQ(CPPopFixed(&value, context), 0);  // a name: consumed all the same
  EXPECT_EQ(CPGetTokenCount(context), 0);
  gFirstErrorCode.store(0);
  EXPECT_EQ(CPPopToken(nullptr, nullptr, context), 0);
  EXPECT_EQ(GetFirstErrorCode(), kErrTokenStackUnderflow);
  EXPECT_EQ(CPGetTokenCount(context), 0);
  EXPECT_EQ(CPPopString(&block, context), kErrBadOperands);
  EXPECT_EQ(CPPushToken(7, kCPTokenBoolean, context), 1);
  uintptr_t popped = 0;
  EXPECT_EQ(CPPopTokenOfKind(&popped, kCPTokenName, context), 0);
  EXPECT_EQ(CPPushToken(7, kCPTokenBoolean, context), 1);
  EXPECT_EQ(CPPopTokenOfKind(&popped, kCPTokenBoolean, context), 1);
  EXPECT_EQ(popped, 7u);
  int32_t kind = 0;
  EXPECT_EQ(CPGetTokenKind(0, &kind, context), kErrBadParameter);
  EXPECT_EQ(CPGetTokenValue(-1, &popped, context), kErrBadParameter);
}

TEST(ContentInlineImages, DataIsSkippedUpToEIAndWhiteSpace) {
  const char image[] = "BI /W 2 /H 1 /CS /G ID \x01\xff" "EIx\x02" "EI\n(after)";
  std::vector<Token> tokens = ParseTokens(std::string(image, sizeof image - 1));
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].text, Units("after"));
  // A stray ID drops the pairs below it and takes everything up to E I and white space.
  tokens = ParseTokens("1 2 3 ID data EI (x)");
  ASSERT_EQ(tokens.size(), 1u);
  EXPECT_EQ(tokens[0].text, Units("x"));
  QuietReports quiet;
  ParseTokens("BI /W 1 ID abc", kErrBadDrawingToken);
  ParseTokens("ID abcEI", kErrBadDrawingToken);
}

}  // namespace cp_tokens_test
