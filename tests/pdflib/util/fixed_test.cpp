/*
 * Tests the 16.16 fixed-point helpers, where 0x10000 stands for one. They cover multiplying and
 * dividing with their rounding, converting doubles with saturation, concatenating matrices and
 * formatting values as six-decimal text. Each case pins an exact expected value, so any change in
 * rounding shows at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "pdflib/util/util.h"

namespace fixed_test {

struct BinaryCase {
  Fixed x, y, expected;
};

TEST(FixedPoint, MulRoundsHalfUpThenTruncatesTowardZero) {
  // The raw product gets 0x8000 added and is then divided by 0x10000 toward zero. So 1 × 0x8000
  // gives (32768 + 32768) / 65536 = 1, and −1 × 0x8000 gives 0. 1.0 × −0.5 gives (−2147483648 +
  // 32768) / 65536 = −32767.5, truncated to −32767 (0xFFFF8001).
  const BinaryCase cases[] = {
      {0x18000, 0x20000, 0x30000},
      {0x10000, static_cast<Fixed>(0xFFFF8000), static_cast<Fixed>(0xFFFF8001)},
      {1, 0x7FFF, 0},
      {1, 0x8000, 1},
      {-1, 0x8000, 0},
      {0x10000, 0x10000, 0x10000},
  };
  for (const auto& c : cases) EXPECT_EQ(FixedMul(c.x, c.y), c.expected) << c.x << " * " << c.y;
}

TEST(FixedPoint, DivRoundsAndDividesByZeroAsZero) {
  EXPECT_EQ(FixedDiv(0x10000, 0), 0);
  // One third is 21845.33 units, which rounds to 0x5555; 3 / 2 is exactly 1.5, 0x18000.
  EXPECT_EQ(FixedDiv(0x10000, 0x30000), 0x5555);
  EXPECT_EQ(FixedDiv(0x30000, 0x20000), 0x18000);
}

TEST(FixedPoint, FromDoubleRoundsAndSaturates) {
  EXPECT_EQ(FixedFromDouble(3.25), 0x34000);
  // −0.5 gives −32767, as FixedMul does for 1 × −0.5. Values beyond the range saturate to the
  // limits, infinity to the largest, and NaN gives 0.
  EXPECT_EQ(FixedFromDouble(-0.5), -32767);
  EXPECT_EQ(FixedFromDouble(1e12), std::numeric_limits<Fixed>::max());
  EXPECT_EQ(FixedFromDouble(-1e12), std::numeric_limits<Fixed>::min());
  EXPECT_EQ(FixedFromDouble(std::nan("")), 0);
  EXPECT_EQ(FixedFromDouble(std::numeric_limits<double>::infinity()),
            std::numeric_limits<Fixed>::max());
}

TEST(FixedPoint, ConcatWithIdentityAndInPlace) {
  FixedMatrix identity;
  SetIdentityMatrix(&identity);
  FixedMatrix m;
  SetFixedMatrix(&m, 0x20000, 0x10000, 0, 0x30000, 0x50000, 0x60000);
  FixedMatrix out;
  ConcatFixedMatrix(&identity, &m, &out);
  EXPECT_EQ(std::memcmp(&out, &m, sizeof m), 0);

  // out may be m1: the product is computed aside.
  FixedMatrix scale;
  SetFixedMatrix(&scale, 0x20000, 0, 0, 0x20000, 0, 0);
  FixedMatrix expected;
  ConcatFixedMatrix(&m, &scale, &expected);
  // Here m is both input and output. The result must equal the one computed into expected, and the
  // scale by 2 doubles every entry, e and f included, so 5 and 6 become 10 and 12.
  ConcatFixedMatrix(&m, &scale, &m);
  EXPECT_EQ(std::memcmp(&expected, &m, sizeof m), 0);
  EXPECT_EQ(m.a, 0x40000);
  EXPECT_EQ(m.e, 0xA0000);
  EXPECT_EQ(m.f, 0xC0000);
}

}  // namespace fixed_test

TEST(FixedText, SixDecimalsTiesToEvenWithoutLocale) {
  struct Case {
    Fixed value;
    const char* text;
  };
  // 1536 is 0.0234375, whose tie rounds to the even 8. −1 is −0.0000152…, shown as −0.000015.
  // INT32_MIN and INT32_MAX are −32768 and 32767.999985.
  const Case cases[] = {
      {0, "0.000000"},        {512, "0.007812"},  // 0.0078125: the tie goes to the even digit
      {1536, "0.023438"},     {-512, "-0.007812"},
      {-1, "-0.000015"},      {65535, "0.999985"},
      {72 << 16, "72.000000"}, {INT32_MIN, "-32768.000000"},
      {INT32_MAX, "32767.999985"},
  };
  for (const Case& c : cases) {
    char text[kFixedTextSize];
    // FormatFixed returns the length of the text it wrote.
    EXPECT_EQ(FormatFixed(c.value, text), std::strlen(c.text));
    EXPECT_STREQ(text, c.text) << c.value;
  }
}
