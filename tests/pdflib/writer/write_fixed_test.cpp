// Reals are printed with integer arithmetic; every fraction must come out exactly as printing
// the exact double with four decimals does (ties to even, "-0.0000" for tiny negatives).
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <string>

#include "pdflib/writer/writer_internal.h"

namespace write_fixed_test {

std::string Reference(Fixed value) {
  char text[48];
  const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value) / 65536.0,
                                    std::chars_format::fixed, 4);
  return std::string(text, result.ptr);
}

std::string Formatted(Fixed value) {
  char text[dobwriter::kFixedTextSize];
  return std::string(text, static_cast<size_t>(dobwriter::FormatFixed(value, text)));
}

TEST(FormatFixedTest, EveryFractionMatchesTheExactDecimalRounding) {
  // Whole parts at zero, both ends of the range and around the sign change.
  const int32_t wholes[] = {0, 1, 2, 9, 10, 99999 >> 2, 32766, 32767, -1, -2, -10, -32767, -32768};
  for (const int32_t whole : wholes) {
    for (uint32_t fraction = 0; fraction < 0x10000u; ++fraction) {
      const Fixed value = static_cast<Fixed>(static_cast<uint32_t>(whole) << 16 | fraction);
      ASSERT_EQ(Formatted(value), Reference(value)) << whole << " + " << fraction << "/65536";
    }
  }
}

TEST(FormatFixedTest, TiesGoToTheEvenLastDecimal) {
  EXPECT_EQ(Formatted(0x0800), "0.0312");   // 0.03125
  EXPECT_EQ(Formatted(0x1800), "0.0938");   // 0.09375
  EXPECT_EQ(Formatted(-0x0800), "-0.0312");
  EXPECT_EQ(Formatted(INT32_MIN + 1), "-32768.0000");  // rounds up to the next whole
  EXPECT_EQ(Formatted(INT32_MAX), "32768.0000");
}

}  // namespace write_fixed_test
