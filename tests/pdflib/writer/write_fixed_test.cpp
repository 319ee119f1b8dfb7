// Reals are printed with integer arithmetic: four decimals as printing the exact double does
// (ties to even) wherever the library reads that text back as the same 16.16 value, else the
// five decimals nearest to the value among those it reads back as the value. A text outside
// 16.16 never counts as reading back, though the library's reading saturates it to the value.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <string>

#include "pdflib/parser/scan_number.h"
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

// The library's own reading of a real.
Fixed ReadBack(const std::string& text) { return OPScanFixed(text.data(), text.data() + text.size()); }

// The text lies inside 16.16 (from -32768 up to, not including, 32768) and the library reads it
// back as value: every reader then sees the value the library holds.
bool ReadsBackAs(const std::string& text, Fixed value) {
  const double real = std::stod(text);
  return real >= -32768.0 && real < 32768.0 && ReadBack(text) == value;
}

// The signed text of units / scale.
std::string Decimal(int64_t units, int64_t scale, int decimals) {
  const int64_t magnitude = units < 0 ? -units : units;
  std::string fraction = std::to_string(magnitude % scale);
  fraction.insert(0, static_cast<size_t>(decimals) - fraction.size(), '0');
  return (units < 0 ? "-" : "") + std::to_string(magnitude / scale) + "." + fraction;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Over every fraction of a range of whole parts: the text reads back as the value; it is the
// four-decimal text whenever that reads back; otherwise no four-decimal text does, and the text
// is the five-decimal one nearest to the value among those that read back.
TEST(FormatFixedTest, EveryRealReadsBackAsItsValueInTheFewestDecimals) {
  const int32_t wholes[] = {0, 1, 2, 9, 10, 99999 >> 2, 32766, 32767, -1, -2, -10, -32767, -32768};
  int fiveDecimals = 0;
  for (const int32_t whole : wholes) {
    for (uint32_t fraction = 0; fraction < 0x10000u; ++fraction) {
      const Fixed value = static_cast<Fixed>(static_cast<uint32_t>(whole) << 16 | fraction);
      const std::string text = Formatted(value);
      if (value == INT32_MIN) {
        // Written as the whole -32768 (no text inside 16.16 reads back as it through the
        // reading's 0.5); here only its reading back is asked.
        ASSERT_EQ(ReadBack(text), value) << text;
        continue;
      }
      ASSERT_TRUE(ReadsBackAs(text, value)) << text;
      const std::string reference = Reference(value);
      if (ReadsBackAs(reference, value)) {
        ASSERT_EQ(text, reference);
        continue;
      }
      SCOPED_TRACE(testing::Message() << whole << " + " << fraction << "/65536: " << text);
      ++fiveDecimals;
      // Both four-decimal texts around the value read back as another value.
      const int64_t below4 = FloorDiv(static_cast<int64_t>(value) * 10000, 65536);
      ASSERT_FALSE(ReadsBackAs(Decimal(below4, 10000, 4), value));
      ASSERT_FALSE(ReadsBackAs(Decimal(below4 + 1, 10000, 4), value));
      const size_t point = text.find('.');
      ASSERT_EQ(text.size() - point - 1, 5u);
      // Its five-decimal neighbours read back otherwise or lie farther from the value (in
      // units of 1 / (65536 * 100000)).
      int64_t units = 0;
      std::from_chars(text.data() + (value < 0), text.data() + point, units);
      int64_t decimals = 0;
      std::from_chars(text.data() + point + 1, text.data() + text.size(), decimals);
      units = (units * 100000 + decimals) * (value < 0 ? -1 : 1);
      const auto distance = [&](int64_t n) {
        const int64_t d = n * 65536 - static_cast<int64_t>(value) * 100000;
        return d < 0 ? -d : d;
      };
      for (const int64_t neighbour : {units - 1, units + 1}) {
        if (!ReadsBackAs(Decimal(neighbour, 100000, 5), value)) continue;
        ASSERT_TRUE(distance(neighbour) > distance(units) ||
                    (distance(neighbour) == distance(units) && units % 2 == 0))
            << Decimal(neighbour, 100000, 5);
      }
    }
  }
  EXPECT_GT(fiveDecimals, 0);
}

TEST(FormatFixedTest, RealsThatFourDecimalsWouldChange) {
  const struct {
    Fixed value;
    const char* text;
  } cases[] = {
      {32, "0.00049"},    // 1/2048 as the reading gives it; "0.0005" reads back as 33
      {-31, "-0.00049"},  // -1/2048 as the reading gives it; "-0.0005" reads back as -32
      {1, "0.00002"},     // "0.0000" reads back as 0; 0.00001 reads back too, but lies farther
      {-1, "-0.00003"},
      {65535, "0.99998"},  // "1.0000" would be the next whole
      {21845, "0.33333"},  // 0.333333 as read
      {0x0800, "0.03125"},  // exactly between two four-decimal texts, neither reads back
      {-0x8000, "-0.50001"},  // an exact -0.5: "-0.5000" reads back one unit above it
      // Four decimals that read back stay as they were.
      {0x8000, "0.5000"},
      {-32767, "-0.5000"},   // -0.5 as read
      {-65535, "-1.0000"},   // -1.0 as read
      {6554, "0.1000"},
      {INT32_MIN + 1, "-32768.0000"},  // -32768 lies inside 16.16
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Formatted(c.value), c.text) << c.value;
    EXPECT_EQ(ReadBack(c.text), c.value) << c.text;
  }
}

}  // namespace write_fixed_test
