// The graphics state: the page rotation's starting CTM and the text-positioning steps, exact to
// the last 16.16 unit (every matrix product rounds through FixedMul).
#include <gtest/gtest.h>

#include <cstring>

#include "pdflib/content/text_state.h"

namespace text_state_test {

constexpr Fixed kOne = 0x10000;
constexpr Fixed Pt(int points) { return points * kOne; }

void ExpectMatrix(const FixedMatrix& m, Fixed a, Fixed b, Fixed c, Fixed d, Fixed e, Fixed f) {
  EXPECT_EQ(m.a, a);
  EXPECT_EQ(m.b, b);
  EXPECT_EQ(m.c, c);
  EXPECT_EQ(m.d, d);
  EXPECT_EQ(m.e, e);
  EXPECT_EQ(m.f, f);
}

TEST(GraphicsState, RotationMatrices) {
  struct Case {
    int32_t rotation;
    FixedMatrix ctm;
  };
  // Media box 0 0 612 792. cos 90 rounds to 0, -1.0 becomes -65535 and each of the two products
  // takes one more unit off a negative entry.
  const Case cases[] = {
      {0, {65536, 0, 0, 65536, 0, 0}},
      {90, {0, -65533, 65536, 0, 0, 40108032}},
      {180, {-65533, 0, 0, -65533, 40108032, 51904512}},
      {270, {0, 65536, -65533, 0, 51904512, 0}},
      {-90, {0, 65536, -65533, 0, 51904512, 0}},
      {450, {0, -65533, 65536, 0, 0, 40108032}},
      {-360, {65536, 0, 0, 65536, 0, 0}},
      {720, {65536, 0, 0, 65536, 0, 0}},
      {-630, {0, -65533, 65536, 0, 0, 40108032}},
      {45, {46341, -46338, 46341, 46341, 0, 0}},  // turned, but no translation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    CPGraphicsState state;
    CPInitGraphicsState(&state, c.rotation, 0, Pt(792), Pt(612), 0);
    ExpectMatrix(state.ctm, c.ctm.a, c.ctm.b, c.ctm.c, c.ctm.d, c.ctm.e, c.ctm.f);
    ExpectMatrix(state.textMatrix, kOne, 0, 0, kOne, 0, 0);
    ExpectMatrix(state.textLineMatrix, kOne, 0, 0, kOne, 0, 0);
    EXPECT_EQ(state.leading, 0);
  }
}

TEST(GraphicsState, RotationTranslationUsesTheBoxSize) {
  struct Case {
    int32_t rotation;
    FixedMatrix ctm;
  };
  // Media box 10 5 600 800 (left, bottom, right, top).
  const Case cases[] = {
      {90, {0, -65533, 65536, 0, 0, 38666240}},                 // f = right - left
      {180, {-65533, 0, 0, -65533, 38666240, 52101120}},        // e = width, f = height
      {270, {0, 65536, -65533, 0, 52101120, 0}},                // e = top - bottom
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    CPGraphicsState state;
    CPInitGraphicsState(&state, c.rotation, Pt(10), Pt(800), Pt(600), Pt(5));
    ExpectMatrix(state.ctm, c.ctm.a, c.ctm.b, c.ctm.c, c.ctm.d, c.ctm.e, c.ctm.f);
  }
}

TEST(GraphicsState, InitClearsEverythingElse) {
  CPGraphicsState state;
  std::memset(&state, 0x5A, sizeof state);
  CPInitGraphicsState(&state, 0, 0, Pt(792), Pt(612), 0);
  EXPECT_EQ(state.leading, 0);
  ExpectMatrix(state.reservedMatrix, 0, 0, 0, 0, 0, 0);
  for (int32_t word : state.clearedWords) EXPECT_EQ(word, 0);
  for (int32_t word : state.reserved1) EXPECT_EQ(word, 0);
}

TEST(GraphicsState, TextPositioningSteps) {
  CPGraphicsState state;
  CPInitGraphicsState(&state, 0, 0, Pt(792), Pt(612), 0);
  CPBeginTextState(&state);
  CPMoveTextLineState(&state, Pt(72), Pt(712));
  ExpectMatrix(state.textLineMatrix, kOne, 0, 0, kOne, 4718592, 46661632);
  ExpectMatrix(state.textMatrix, kOne, 0, 0, kOne, 4718592, 46661632);

  // TD 0 -14: leading 14. A negative move loses one unit in the product's rounding.
  CPMoveTextLineSetLeading(&state, 0, Pt(-14));
  EXPECT_EQ(state.leading, Pt(14));
  ExpectMatrix(state.textLineMatrix, kOne, 0, 0, kOne, 4718592, 45744129);
  CPNextTextLineState(&state);
  ExpectMatrix(state.textLineMatrix, kOne, 0, 0, kOne, 4718592, 44826626);
  ExpectMatrix(state.textMatrix, kOne, 0, 0, kOne, 4718592, 44826626);

  CPSetLeading(&state, -Pt(2));  // a negative leading moves up
  CPNextTextLineState(&state);
  EXPECT_EQ(state.textLineMatrix.f, 44957698);
}

TEST(GraphicsState, MovesAreScaledByTheLineMatrix) {
  CPGraphicsState state;
  CPInitGraphicsState(&state, 0, 0, Pt(792), Pt(612), 0);
  FixedMatrix tm{Pt(12), 0, 0, Pt(12), Pt(100), Pt(700)};
  state.clearedWords[0] = 7;
  CPSetTextMatrix(&state, &tm);
  EXPECT_EQ(state.clearedWords[0], 0);
  ExpectMatrix(state.textLineMatrix, Pt(12), 0, 0, Pt(12), Pt(100), Pt(700));
  CPMoveTextLineState(&state, kOne, -78642);  // Td 1 -1.2
  ExpectMatrix(state.textLineMatrix, Pt(12), 0, 0, Pt(12), 7340032, 44931497);
  CPBeginTextState(&state);
  ExpectMatrix(state.textLineMatrix, kOne, 0, 0, kOne, 0, 0);
  ExpectMatrix(state.textMatrix, kOne, 0, 0, kOne, 0, 0);
}

TEST(GraphicsState, ConcatPremultipliesTheCTM) {
  CPGraphicsState state;
  CPInitGraphicsState(&state, 90, 0, Pt(792), Pt(612), 0);
  FixedMatrix move{kOne, 0, 0, kOne, Pt(10), Pt(20)};
  CPConcatCTM(&state, &move);
  // [1 0 0 1 10 20] x [0 -65533 65536 0 0 612]: e = 20, f = -10 + 612, each product rounded
  // (b loses one more unit).
  ExpectMatrix(state.ctm, 0, -65532, 65536, 0, Pt(20), 39452703);
}

TEST(GraphicsState, SumsWrapInsteadOfOverflowing) {
  CPGraphicsState state;
  CPInitGraphicsState(&state, 0, 0, Pt(792), Pt(612), 0);
  FixedMatrix far{kOne, 0, 0, kOne, INT32_MAX, INT32_MAX};
  CPSetTextMatrix(&state, &far);
  CPMoveTextLineState(&state, Pt(1), Pt(1));  // undefined behaviour if sums overflowed
  EXPECT_EQ(state.textLineMatrix.e, -2147418113);
  CPMoveTextLineSetLeading(&state, 0, INT32_MIN);
  EXPECT_EQ(state.leading, INT32_MIN);
}

}  // namespace text_state_test
