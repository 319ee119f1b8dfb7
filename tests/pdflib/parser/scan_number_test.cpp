/*
 * Tests the number scanners, each of which reads a [begin, end) range and needs no terminator.
 * OPScanLong is held to the rules of %ld, including where the end pointer lands and saturation on
 * overflow. OPScanOctal is held to %o, OPScanFixed to 16.16 Fixed values with saturation, and
 * OPClampToInt32 to clamping into 32 bits. A last test checks that a process locale with a comma
 * as decimal separator does not change how OPScanFixed reads '.'.
 */
#include "pdflib/parser/scan_number.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace scan_number_test {

struct LongCase {
  std::string text;
  int found;
  int64_t value;
  size_t consumed;  // bytes up to the end of the number
};

// Leading white space, \v and \f included, counts in consumed (7 + 2 = 9 for the second case). An
// overflow saturates yet still consumes every digit (19 and 24 bytes). When nothing is found,
// value and end are not checked.
TEST(ScanNumber, LongBehavesLikePercentLd) {
  const LongCase cases[] = {
      {"12345", 1, 12345, 5},
      {"  \t\r\n\v\f42 rest", 1, 42, 9},
      {"-17x", 1, -17, 3},
      {"+8", 1, 8, 2},
      {"007", 1, 7, 3},
      {"12-3", 1, 12, 2},
      {"-", 0, 0, 0},
      {"", 0, 0, 0},
      {"   ", 0, 0, 0},
      {"--5", 0, 0, 0},
      {"x5", 0, 0, 0},
      {"9223372036854775807", 1, std::numeric_limits<int64_t>::max(), 19},
      {"9223372036854775808", 1, std::numeric_limits<int64_t>::max(), 19},
      {"-9223372036854775808", 1, std::numeric_limits<int64_t>::min(), 20},
      {"-99999999999999999999999", 1, std::numeric_limits<int64_t>::min(), 24},
  };
  for (const auto& c : cases) {
    int64_t value = 0;
    const char* end = nullptr;
    const char* text = c.text.c_str();
    EXPECT_EQ(OPScanLong(text, text + c.text.size(), &value, &end), c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(value, c.value) << c.text;
      EXPECT_EQ(static_cast<size_t>(end - text), c.consumed) << c.text;
    }
  }
}

// Only the two bytes before the given end are read, and a null end pointer is allowed.
TEST(ScanNumber, LongStopsAtTheGivenEndWithoutATerminator) {
  const char digits[] = {'1', '2', '3', '4'};
  int64_t value = 0;
  EXPECT_EQ(OPScanLong(digits, digits + 2, &value, nullptr), 1);
  EXPECT_EQ(value, 12);
}

TEST(ScanNumber, ClampToInt32) {
  EXPECT_EQ(OPClampToInt32(5), 5);
  EXPECT_EQ(OPClampToInt32(int64_t{1} << 40), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(OPClampToInt32(-(int64_t{1} << 40)), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(OPClampToInt32(std::numeric_limits<int32_t>::min()),
            std::numeric_limits<int32_t>::min());
}

// The digit 8 ends the number ("18" gives 1), and 0400 stays 256 here with no cut to a byte.
TEST(ScanNumber, OctalLikePercentO) {
  const std::pair<std::string, int32_t> cases[] = {
      {"101", 65}, {"0", 0}, {"7", 7}, {"18", 1}, {"8", 0}, {"q12", 0},
      {"-1", -1},  {"377", 255}, {"400", 256}, {"", 0}, {"-", 0},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(OPScanOctal(text.data(), text.data() + text.size()), value) << text;
  }
}

// 3.25 is 3 * 65536 + 16384 = 0x34000. A second '.' ends the number ("1.5.5" reads 1.5), a leading
// newline is skipped, and integer parts beyond 16 bits clamp to the int32 limits.
TEST(ScanNumber, FixedRoundsAndSaturates) {
  const std::pair<std::string, Fixed> cases[] = {
      {"3.25", 0x34000},
      {"-.5", static_cast<Fixed>(0xFFFF8001u)},
      {"-0.5", -32767},
      {"0.5", 0x8000},
      {"1.", 0x10000},
      {".", 0},
      {"-", 0},
      {"-.", 0},
      {"1.5.5", 0x18000},
      {"\n2.0", 0x20000},
      {"99999.5", std::numeric_limits<int32_t>::max()},
      {"-99999.5", std::numeric_limits<int32_t>::min()},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(OPScanFixed(text.data(), text.data() + text.size()), value) << text;
  }
}

// The test is skipped when the locale is missing; otherwise the saved locale is put back after the
// check.
TEST(ScanNumber, IndependentOfTheProcessLocale) {
  // A locale whose decimal separator is a comma must not change how "2.5" reads.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE locale";
  const char text[] = "2.5";
  EXPECT_EQ(OPScanFixed(text, text + 3), 0x28000);
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace scan_number_test
