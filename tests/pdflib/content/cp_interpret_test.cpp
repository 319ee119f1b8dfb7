// The operator interpreter: which byte sequences are operators, what they take from the stack,
// the state stack, and the reports of bad tokens.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pdflib/content/cp_context.h"
#include "pdflib/content/cp_interpret.h"
#include "tests/pdflib/content/text_source_fixture.h"
#include "pdflib/util/trace_log.h"
#include "tests/pdflib/errors/status_log_capture.h"
#include "tests/support/trace_log_capture.h"

namespace cp_interpret_test {

using cptest::Item;
using cptest::MemoryPage;
using cptest::Parsed;
using cptest::QuietReports;

struct Outcome {
  ErrorNumber error = 0;
  std::vector<Item> items;
  int32_t tokens = 0;
};

Outcome Interpret(const std::string& contents) {
  MemoryPage page;
  Parsed parsed;
  page.Parse(contents, &parsed);
  Outcome outcome;
  outcome.error = parsed.error;
  outcome.items = parsed.Items();
  if (parsed.context() != nullptr) outcome.tokens = CPGetTokenCount(parsed.context());
  return outcome;
}

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

TEST(ContentInterpreter, OperatorsAndWhatTheyLeave) {
  QuietReports quiet;
  struct Case {
    std::string contents;
    ErrorNumber error;
    size_t items;
    int32_t tokens;  // entries left on the stack (-1: not checked)
  };
  const Case cases[] = {
      {"", 0, 0, 0},
      {" \r\n\t  \n", 0, 0, 0},
      {"BT /F1 12 Tf 72 712 Td (Hello) Tj ET", 0, 1, 0},
      // Every operator with the operands it takes leaves an empty stack.
      {"1 0 0 1 0 0 cm q 0.5 g 1 G 0 0 1 rg 1 0 0 RG 0 0 0 1 k 0 0 0 1 K /CS0 cs /CS0 CS "
       "1 2 3 sc 1 2 3 scn 1 2 3 SC 1 2 3 SCN /GS0 gs 1 i 0 J 0 j 4 M /Perceptual ri /Sh sh "
       "1 w [1 2] 0 d 0 0 m 1 1 l 1 2 3 4 5 6 c 1 2 3 4 v 1 2 3 4 y h 0 0 10 10 re W n "
       "S s f F f* B B* b b* W* n Q",
       0, 0, 0},
      {"BT 1 Tc 2 Tw 100 Tz 12 TL 0 Tr 0 Ts /F1 9 Tf 1 0 0 1 5 5 Tm 0 -12 TD T* (a) ' ET", 0,
       1, 0},
      {"/Tag BMC EMC /Tag <</MCID 0>> BDC EMC /P /D DP BX EX 1 0 d0 1 0 0 0 1 1 d1", 0, 0, 1},
      {"/P MP", 0, 0, 1},  // MP and BMC leave their operand
      {"0 0 m 10 10 l S", 0, 0, 0},
      {"10 l", kErrBadDrawingToken, 0, -1},
      {"hf", 0, 0, 0},  // h takes no further letter: h then f
      {"R r t", 0, 0, 0},
      {"Rx rq tx", 0, 0, 0},  // letters after R, r and t are accepted
      {"1 2 3 SCx", 0, 0, 0},
      {"1 sx", kErrBadDrawingToken, 0, -1},
      {"sca", kErrBadDrawingToken, 0, -1},
      {"% a comment\n", 0, 0, 0},
      {"Qq", kErrBadDrawingToken, 0, -1},
      {"qQ", kErrBadDrawingToken, 0, -1},
      {"E", kErrBadDrawingToken, 0, -1},
      {"D", kErrBadDrawingToken, 0, -1},
      {"C", kErrBadDrawingToken, 0, -1},
      {"I", kErrBadDrawingToken, 0, -1},
      {"BQ", kErrBadDrawingToken, 0, -1},
      {"BDx", kErrBadDrawingToken, 0, -1},
      {"1 2 3 \" ", kErrBadDrawingToken, 0, -1},
      {"{", kErrBadDrawingToken, 0, -1},
      {"}", kErrBadDrawingToken, 0, -1},
      {")", kErrBadDrawingToken, 0, -1},
      {"> ", kErrBadDrawingToken, 0, -1},
      {"tru", kErrBadDrawingToken, 0, -1},
      {"nul", kErrBadDrawingToken, 0, -1},
      {"FALS", kErrBadDrawingToken, 0, -1},
      {"/F1 Tf", kErrBadDrawingToken, 0, -1},      // Tf needs a size and a name
      {"12 12 Tf", kErrBadDrawingToken, 0, -1},    // the font operand must be a name
      {"(a) 1 Td", kErrBadDrawingToken, 0, -1},    // Td needs numbers
      {"BT Tj ET", kErrBadDrawingToken, 0, -1},
      {"BT 5 Tj ET", kErrBadDrawingToken, 0, -1},
      {"BT 1 2 ] TJ ET", kErrBadDrawingToken, 0, -1},  // no array start
      {"BT (x) TJ ET", 0, 1, 0},                       // a lone string is shown as by Tj
      {"BT 7 [(a) -500 (b)] TJ ET", 0, 1, 0},          // TJ empties the stack
      {"/Im1 Do", kErrBadDrawingToken, 0, -1},         // no such XObject
      {"Do", kErrBadDrawingToken, 0, -1},
      {"5 Do", kErrBadDrawingToken, 0, -1},
      {"Q Q BT (x) Tj ET Q", 0, 1, 0},  // Q with nothing saved is ignored
      {Repeat("q ", 50) + Repeat("Q ", 50), 0, 0, 0},
      {Repeat("q ", 51), kErrGStateOverflow, 0, -1},
      {Repeat("/P BMC ", 8000), 0, 0, 8000},
      {Repeat("/P BMC ", 8001), kErrBadDrawingToken, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents.substr(0, 80));
    Outcome outcome = Interpret(c.contents);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(outcome.items.size(), c.items);
    if (c.tokens >= 0) {
      EXPECT_EQ(outcome.tokens, c.tokens);
    }
  }
}

// What a page shows, item by item: text and position.
struct Shown {
  std::u16string text;
  Fixed x;
  Fixed y;
  bool operator==(const Shown&) const = default;
};

std::vector<Shown> ShownBy(const std::vector<Item>& items) {
  std::vector<Shown> shown;
  for (const Item& item : items) shown.push_back({item.text, item.x, item.y});
  return shown;
}

// A comment is white space wherever a token may end: the page shows what it shows without it.
TEST(ContentInterpreter, CommentsAreWhiteSpace) {
  struct Case {
    std::string withComments;
    std::string without;
  };
  const Case cases[] = {
      {"% a note\nBT /F1 12 Tf 72 712 Td (Hello) Tj ET", "BT /F1 12 Tf 72 712 Td (Hello) Tj ET"},
      {"%\r\nBT 72 712 Td (Hello) Tj ET %%EOF", "BT 72 712 Td (Hello) Tj ET"},
      // Directly after a number, a name's operator and one-letter operators, ended by CR.
      {"q%a\rBT 72%b\r712 Td (Hello)Tj%c\rET%d\rQ%e", "q BT 72 712 Td (Hello) Tj ET Q"},
      // Inside an array and a dictionary operand; delimiters inside a comment mean nothing.
      {"BT 72 712 Td [(Hel) % [ ( << a note\n -500 (lo)] TJ ET",
       "BT 72 712 Td [(Hel) -500 (lo)] TJ ET"},
      {"/Span << /MCID 0 % ) >> ]\n /Alt (x) >> BDC BT (Hello) Tj ET EMC",
       "/Span << /MCID 0 /Alt (x) >> BDC BT (Hello) Tj ET EMC"},
      // What looks like drawing inside a comment draws nothing.
      {"BT % (Hidden) Tj\n(Shown) Tj ET", "BT (Shown) Tj ET"},
      // A '%' inside a string is text; inside inline image data it is data.
      {"BT (100% sure) Tj ET", "BT (100% sure) Tj ET"},
      {"BI /W 1 /H 1 ID %x EI BT (Shown) Tj ET", "BT (Shown) Tj ET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.withComments);
    const Outcome reference = Interpret(c.without);
    ASSERT_EQ(reference.error, 0u);
    ASSERT_FALSE(reference.items.empty());
    const Outcome outcome = Interpret(c.withComments);
    EXPECT_EQ(outcome.error, 0u);
    EXPECT_EQ(ShownBy(outcome.items), ShownBy(reference.items));
    EXPECT_EQ(outcome.tokens, reference.tokens);
  }
  EXPECT_EQ(Interpret("BT (100% sure) Tj ET").items.at(0).text, u"100% sure");
}

// A comment runs to its line end across the refills of the two buffers, however long it is;
// in contents of several streams it also ends with its stream, wherever that stream ends.
TEST(ContentInterpreter, ACommentEndsAtItsLineEndOrItsStreamsEnd) {
  const std::string comment = "% (Hidden) Tj " + std::string(40, 'x') + "\n";
  for (size_t cut = 0; cut <= comment.size(); cut += 3) {
    SCOPED_TRACE(cut);
    const Outcome outcome =
        Interpret(std::string(16000 - cut, ' ') + comment + "BT (Shown) Tj ET");
    EXPECT_EQ(outcome.error, 0u);
    ASSERT_EQ(outcome.items.size(), 1u);
    EXPECT_EQ(outcome.items[0].text, u"Shown");
  }
  const Outcome longComment =
      Interpret("%" + Repeat("(Hidden) Tj ", 4000) + "\rBT (Shown) Tj ET");
  EXPECT_EQ(longComment.error, 0u);
  ASSERT_EQ(longComment.items.size(), 1u);
  EXPECT_EQ(longComment.items[0].text, u"Shown");

  struct Case {
    std::vector<std::string> streams;
    std::vector<std::u16string> texts;
  };
  const std::string filler(16000 - 10, ' ');
  const Case cases[] = {
      {{"BT (a) Tj ET % left open", "BT (b) Tj ET"}, {u"a", u"b"}},
      {{"% one", "% two", "", "(c) Tj"}, {u"c"}},
      {{"% a comment\n", "(d) Tj % (x) Tj"}, {u"d"}},
      // The next stream begins inside the second buffer, exactly at its start, just after the
      // comment crossed into it, and in a later fill.
      {{std::string(20000, ' ') + "% open", "(e) Tj"}, {u"e"}},
      {{filler + "% open abc", "(f) Tj"}, {u"f"}},
      {{filler + "% open and long", "(g) Tj"}, {u"g"}},
      {{std::string(40000, ' ') + "% open", "(h) Tj"}, {u"h"}},
      // Tokens still run on from one stream into the next.
      {{"BT (i) T", "j % open", "ET"}, {u"i"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.streams.front().substr(0, 30) + "|" + c.streams.back());
    MemoryPage page;
    Parsed parsed;
    page.ParseStreams(c.streams, true, &parsed);
    EXPECT_EQ(parsed.error, 0u);
    std::vector<std::u16string> texts;
    for (const Item& item : parsed.Items()) texts.push_back(item.text);
    EXPECT_EQ(texts, c.texts);
  }
}

// Inside BX ... EX an operator the interpreter does not know is passed over with its operands;
// outside, and for known operators that cannot be carried out, the page still fails.
TEST(ContentInterpreter, UnknownOperatorsInsideCompatibilitySectionsArePassedOver) {
  QuietReports quiet;
  struct Case {
    std::string contents;
    ErrorNumber error;
    std::vector<std::u16string> texts;
    int32_t tokens;  // entries left on the stack (-1: not checked)
  };
  const Case cases[] = {
      {"BX /Foo 1 2 (s) [3] << /K 4 >> newop EX BT (a) Tj ET", 0, {u"a"}, 0},
      {"BX 1 2 (x) \" EX BT (a) Tj ET", 0, {u"a"}, 0},  // the " operator is not interpreted
      {"BX BX 1 xx EX 2 yy EX BT (a) Tj ET", 0, {u"a"}, 0},
      {"BX BX EX 1 xx EX", 0, {}, 0},          // the outer section is still open
      {"BX 1 Tq 2 BQ 3 sz 4 trux EX", 0, {}, 0},  // known first letters, unknown operators
      {"/P BMC BX 1 2 zz EX EMC", 0, {}, 1},    // the operands of earlier operators stay
      {"BX zz(b) Tj EX", 0, {u"b"}, 0},          // a delimiter ends the operator's name
      {"BX zz%c\n(b) Tj EX", 0, {u"b"}, 0},
      {"BX { } ) EX BT (a) Tj ET", 0, {u"a"}, 0},
      {"BX EX 1 xx", kErrBadDrawingToken, {}, -1},
      {"EX 1 xx", kErrBadDrawingToken, {}, -1},
      {"BX 10 l EX", kErrBadDrawingToken, {}, -1},  // known, but its operands are missing
      {"BX BT Tj ET EX", kErrBadDrawingToken, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents);
    const Outcome outcome = Interpret(c.contents);
    EXPECT_EQ(outcome.error, c.error);
    std::vector<std::u16string> texts;
    for (const Item& item : outcome.items) texts.push_back(item.text);
    EXPECT_EQ(texts, c.texts);
    if (c.tokens >= 0) {
      EXPECT_EQ(outcome.tokens, c.tokens);
    }
  }
}

// Names and operators end at a delimiter as at white space, so contents written without blanks
// (as office suites write their tagged marked content) show what the same contents with blanks
// show; names with #xx escapes, or bytes from 0x80 up, find their font and their image.
TEST(ContentInterpreter, DelimitersEndNamesAndOperators) {
  const std::string upper =
      "/TT0 1 Tf\nendcodespacerange\n1 beginbfchar\n<0061> <0041>\nendbfchar\n";
  struct Case {
    std::string withDelimiters;
    std::string withBlanks;
  };
  const Case cases[] = {
      {"BT /Up% note\n12 Tf 72 712 Td (a) Tj ET", "BT /Up 12 Tf 72 712 Td (a) Tj ET"},
      {"BT 1 w/Up 12 Tf 72 712 Td(a)Tj ET", "BT 1 w /Up 12 Tf 72 712 Td (a) Tj ET"},
      {"/Span<</Lang(es-US)/MCID 0>>BDC BT/Up 1 Tf(a)Tj ET EMC",
       "/Span << /Lang (es-US) /MCID 0 >> BDC BT /Up 1 Tf (a) Tj ET EMC"},
      {"/OC/X BDC BT/Up 1 Tf(a)Tj ET EMC", "/OC /X BDC BT /Up 1 Tf (a) Tj ET EMC"},
      {"BT/Span<</ActualText(a)>>BDC/Up 1 Tf(a)Tj EMC ET",
       "BT /Span << /ActualText (a) >> BDC /Up 1 Tf (a) Tj EMC ET"},
      // One-letter operators ended by a delimiter; the delimiter starts the next token.
      {"q[]0 d 0 g/Up 1 Tf 1 0 0 1 5 5 cm 0 0 m 9 9 l[1]0 d S Q BT 9 TL(a)'(b)Tj ET",
       "q [] 0 d 0 g /Up 1 Tf 1 0 0 1 5 5 cm 0 0 m 9 9 l [1] 0 d S Q BT 9 TL (a) ' (b) Tj ET"},
      {"BT/Up 1 Tf<61>Tj[(a)-5(a)]TJ ET", "BT /Up 1 Tf <61> Tj [(a) -5 (a)] TJ ET"},
      {"BT /U#70 1 Tf (a) Tj ET /I#6d2 Do", "BT /Up 1 Tf (a) Tj ET /Im2 Do"},
      {"BT /\xcb\xce 1 Tf (a) Tj ET", "BT /Up 1 Tf (a) Tj ET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.withDelimiters);
    auto parse = [&](const std::string& contents, const char* fontName) {
      MemoryPage page;
      page.AddFont(fontName, "", &upper);
      page.AddImage("Im2");
      Parsed parsed;
      page.Parse(contents, &parsed);
      Outcome outcome;
      outcome.error = parsed.error;
      outcome.items = parsed.Items();
      if (parsed.context() != nullptr) outcome.tokens = CPGetTokenCount(parsed.context());
      return outcome;
    };
    const bool legacyName = c.withDelimiters.find('\xcb') != std::string::npos;
    const Outcome reference = parse(c.withBlanks, "Up");
    ASSERT_EQ(reference.error, 0u);
    ASSERT_FALSE(reference.items.empty());
    EXPECT_EQ(reference.items[0].text, u"A");  // the font was found
    const Outcome outcome = parse(c.withDelimiters, legacyName ? "\xcb\xce" : "Up");
    EXPECT_EQ(outcome.error, 0u);
    EXPECT_EQ(ShownBy(outcome.items), ShownBy(reference.items));
    EXPECT_EQ(outcome.tokens, reference.tokens);
  }
}

TEST(ContentInterpreter, StateStackRestoresMatricesAndFont) {
  MemoryPage page;
  const std::string upper =
      "/TT0 1 Tf\nendcodespacerange\n1 beginbfchar\n<0061> <0041>\nendbfchar\n";
  page.AddFont("Plain");
  page.AddFont("Upper", "", &upper);
  Parsed parsed;
  page.Parse(
      "/Plain 1 Tf q 2 0 0 2 10 10 cm /Upper 1 Tf BT (a) Tj ET Q BT (a) Tj ET "
      "q /Upper 1 Tf q Q BT (a) Tj ET Q BT (a) Tj ET",
      &parsed);
  ASSERT_EQ(parsed.error, 0u);
  std::vector<Item> items = parsed.Items();
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].text, u"A");
  EXPECT_EQ(items[0].ctm.a, 2 << 16);
  EXPECT_EQ(items[0].ctm.e, 10 << 16);
  EXPECT_EQ(items[1].text, u"a");  // font and CTM restored
  EXPECT_EQ(items[1].ctm.a, 1 << 16);
  EXPECT_EQ(items[1].ctm.e, 0);
  EXPECT_EQ(items[2].text, u"A");  // an inner q/Q pair keeps the font chosen before it
  EXPECT_EQ(items[3].text, u"a");
}

TEST(ContentInterpreter, TextPositionsFollowTheOperators) {
  MemoryPage page;
  Parsed parsed;
  page.Parse(
      "BT 72 700 Td (a) Tj (b) Tj 0 -14 TD (c) Tj T* (d) Tj 1 0 0 1 300 400 Tm (e) Tj ET "
      "2 0 0 2 0 0 cm BT 10 20 Td (f) ' ET",
      &parsed);
  ASSERT_EQ(parsed.error, 0u);
  std::vector<Item> items = parsed.Items();
  ASSERT_EQ(items.size(), 6u);
  const Fixed expected[][2] = {{72, 700}, {72, 700}, {72, 686}, {72, 672}, {300, 400}, {20, 40}};
  // The rounding products leave negative moves a few units short (exact values are the text
  // state's own tests).
  constexpr double kUnits = 8;
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(items[i].x, expected[i][0] << 16, kUnits);
    EXPECT_NEAR(items[i].y, expected[i][1] << 16, kUnits);
  }
  // BT resets the matrices but not the leading: ' moves down by 14 before showing "f", and the
  // CTM doubles both.
  EXPECT_NEAR(items[5].x, 20 << 16, kUnits);
  EXPECT_NEAR(items[5].y, (40 - 28) << 16, kUnits);
}

TEST(ContentInterpreter, TokensAcrossBufferAndStreamBoundariesAreReadWhole) {
  // Each token of the text operator line is placed across the 16000-byte boundary in turn.
  const std::string line = "BT 123.25 -7.5 Td /Font 12 Tf (Hello) Tj <0041> Tj [(a) -400 (b)] TJ ET";
  for (size_t cut = 0; cut < line.size(); ++cut) {
    SCOPED_TRACE(cut);
    MemoryPage page;
    Parsed parsed;
    page.Parse(std::string(16000 - cut, ' ') + line, &parsed);
    ASSERT_EQ(parsed.error, 0u);
    std::vector<Item> items = parsed.Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, u"Hello");
    EXPECT_EQ(items[0].x, 8077312);   // 123.25
    // -7.5 is -491519; each of the two products with the identity takes a unit off.
    EXPECT_EQ(items[0].y, -491517);
    EXPECT_EQ(items[1].text, u"A");
    EXPECT_EQ(items[2].text, u"a b");
  }
  // Streams of an array are one contents, joined without a separator.
  MemoryPage page;
  Parsed parsed;
  page.ParseStreams({"BT (Hel", "lo) T", "j 1", "0 20 Td (x) Tj ET"}, true, &parsed);
  ASSERT_EQ(parsed.error, 0u);
  std::vector<Item> items = parsed.Items();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, u"Hello");
  EXPECT_EQ(items[1].x, 10 << 16);
  EXPECT_EQ(items[1].y, 20 << 16);
}

TEST(ContentInterpreter, BadTokenReportNamesOffsetAndToken) {
  struct Case {
    std::string contents;
    const char* message;
    const char* detail;
  };
  const Case cases[] = {
      {"BT Xyz", "bad token.   offset = 4", "Xyz"},
      {"q Qz", "bad token.   offset = 4", "Qz"},
      {"} note", "bad token.   offset = 1", "} n"},
      {Repeat("q\n", 51), "Graphics state stack overflow.   offset = 102", "q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.contents.substr(0, 20));
    StatusLogCapture capture;
    QuietReports quiet;
    Interpret(c.contents);
    const std::string log = capture.Content();
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_NE(log.find(c.detail), std::string::npos) << log;
  }
}

TEST(ContentInterpreter, FormsAreFollowedOneLevelAndImagesIgnored) {
  MemoryPage page;
  page.AddForm("Fm1", "BT (inner) Tj ET /Fm2 Do");
  page.AddForm("Fm2", "BT (never) Tj ET");
  page.AddImage("Im1");
  Parsed parsed;
  page.Parse("/Im1 Do /Fm1 Do BT (page) Tj ET /Im1 Do /Fm1 Do", &parsed);
  ASSERT_EQ(parsed.error, 0u);
  std::vector<Item> items = parsed.Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].text, u"inner");
  EXPECT_EQ(items[1].text, u"page");
  EXPECT_EQ(items[2].text, u"inner");
}

// A failed page writes its token stack, top first, to an open trace log.
TEST(ContentInterpreter, FailedParseWritesTheTokenStackToTheTraceLog) {
  QuietReports quiet;
  testsupport::TraceLogCapture trace;
  ASSERT_EQ(LogIsOpen(), 1);
  EXPECT_EQ(Interpret("/Name -1.5 (ab) true } note").error, kErrBadDrawingToken);
  const std::string log = trace.Finish();
  const std::string expected = std::string("Length of token stack = 4\r\nunknown type 9\r\n") +
                               "string = a" + std::string(1, '\0') + "b" + std::string(1, '\0') +
                               "\r\nfixed = -1.499985\r\nname = Name\r\n";
  EXPECT_NE(log.find(expected), std::string::npos) << log;
}

// The log writes numbers as every other "%lf" text of the library does: a tie to the even digit.
TEST(ContentInterpreter, TokenStackNumbersRoundAsTheOtherTexts) {
  QuietReports quiet;
  testsupport::TraceLogCapture trace;
  EXPECT_EQ(Interpret("0.0078125 true } note").error, kErrBadDrawingToken);
  const std::string log = trace.Finish();
  EXPECT_NE(log.find("fixed = 0.007812\r\n"), std::string::npos) << log;
}

}  // namespace cp_interpret_test
