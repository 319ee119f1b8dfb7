// Numbers of content streams: the short-number path gives exactly what the general
// conversion gives.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>

#include "pdflib/content/cp_tokens.h"
#include "pdflib/util/util.h"

namespace number_text_test {

// Reference value for one text: std::from_chars reads the whole string in fixed format into a
// double, and FixedFromDouble converts that double. If from_chars rejects the text, value stays 0
// and General returns the conversion of 0.
Fixed General(const std::string& text) {
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  return FixedFromDouble(value);
}

TEST(ContentNumbers, ShortNumbersMatchTheGeneralConversion) {
  // Hand-picked texts: signed zero, a lone leading or trailing dot, long runs of whole digits and
  // very small fractions. Each must match General and set ok to 1.
  const char* const fixed[] = {"0", "-0", "1", "-1", "0.5", "-0.5", ".5", "5.", "-.25",
                               "72", "700.5", "0.0078125", "32767.99999", "-32768",
                               "123456789012345", "0.000007629", "0.0000076295", "1234567890123456",
                               "0.0000000000000001", "99999999999999999999.5"};
  for (const char* text : fixed) {
    int ok = 0;
    EXPECT_EQ(CPParseNumberText(text, static_cast<int32_t>(std::strlen(text)), &ok),
              General(text))
        << text;
    EXPECT_EQ(ok, 1) << text;
  }
  // Fixed seed, so a failing text repeats on every run. Each text is an optional minus, 0 to 6
  // whole digits and 0 to 8 decimals.
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    std::string text = (random() & 1) ? "-" : "";
    const int whole = static_cast<int>(random() % 7);
    const int decimals = static_cast<int>(random() % 9);
    for (int d = 0; d < whole; ++d) text += static_cast<char>('0' + random() % 10);
    // A dot goes in when there are decimals or no whole digits. With whole 3 and decimals 0 the
    // text is a plain integer such as "123".
    if (decimals > 0 || whole == 0) text += '.';
    for (int d = 0; d < decimals; ++d) text += static_cast<char>('0' + random() % 10);
    // With no digits at all the text would be "." or "-.". A 0 is appended, giving ".0" or "-.0",
    // so no text is ever empty or a bare dot.
    if (whole == 0 && decimals == 0) text += '0';
    int ok = 0;
    // ASSERT stops at the first mismatch, so one bad text does not flood the log. ok is not
    // checked on this path.
    ASSERT_EQ(CPParseNumberText(text.c_str(), static_cast<int32_t>(text.size()), &ok),
              General(text))
        << text;
  }
}

}  // namespace number_text_test
