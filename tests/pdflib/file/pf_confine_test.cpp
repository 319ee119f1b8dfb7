// Names from untrusted text stay inside their folder.
#include <gtest/gtest.h>

#include <string>

#include "pdflib/file/pf_confine.h"

namespace pf_confine_test {

// One table row: a name, and 1 if PFConfineName keeps it inside its folder or 0 if it is refused.
struct ConfineCase {
  const char* name;
  int inside;
};

class ConfineName : public ::testing::TestWithParam<ConfineCase> {};

TEST_P(ConfineName, NarrowAndWideAgree) {
  const ConfineCase& c = GetParam();
  EXPECT_EQ(PFConfineName(c.name, 0), c.inside) << c.name;
  std::u16string wide;
  // Each byte is widened to one char16_t, which gives the same ASCII text in the 16-bit form
  // selected by the second argument 1.
  for (const char* p = c.name; *p != '\0'; ++p) wide.push_back(static_cast<unsigned char>(*p));
  EXPECT_EQ(PFConfineName(wide.c_str(), 1), c.inside) << c.name;
}

// Dots inside a part ("..pdf", "a..b", "...") and a colon after the first characters are accepted.
// Refused are an empty name, '.' or '..' parts, absolute and UNC paths, drive prefixes, empty
// parts such as "a//b" and a trailing separator.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfineName,
    ::testing::Values(ConfineCase{"invoice.pdf", 1}, ConfineCase{"2024\\March\\a.pdf", 1},
                      ConfineCase{"2024/March/a.pdf", 1}, ConfineCase{"..pdf", 1},
                      ConfineCase{"a..b", 1}, ConfineCase{"...", 1}, ConfineCase{".hidden", 1},
                      ConfineCase{"12:30 report", 1}, ConfineCase{"", 0}, ConfineCase{"..", 0},
                      ConfineCase{".", 0}, ConfineCase{"../a.pdf", 0},
                      ConfineCase{"..\\a.pdf", 0}, ConfineCase{"a\\..\\..\\b", 0},
                      ConfineCase{"a/./b", 0}, ConfineCase{"/etc/passwd", 0},
                      ConfineCase{"\\\\server\\share\\a", 0}, ConfineCase{"C:\\a.pdf", 0},
                      ConfineCase{"c:a.pdf", 0}, ConfineCase{"a//b", 0},
                      ConfineCase{"folder\\", 0}, ConfineCase{"a/..", 0}));

// A leading dot of a name that is one file name becomes '_', the first dot only; a name that
// still holds a separator or a control character is left for the flattening.
TEST(UnhideName, OnlyTheFirstDotOfOneFileNameChanges) {
  struct Case {
    const char* name;
    const char* unhidden;
  };
  const Case cases[] = {
      {".hidden", "_hidden"},   {"..x", "_.x"},       {". .", "_ ."},
      {".", "_"},               {"...", "_.."},       {".hidden.pdf", "_hidden.pdf"},
      {"visible", "visible"},   {"a.b", "a.b"},       {"", ""},
      {"..\\up", "..\\up"},     {"./x", "./x"},       {".a\tb", ".a\tb"},
      {"_.x", "_.x"},
  };
  for (const Case& c : cases) {
    std::string narrow = c.name;
    // Each row expects one change or none, so the return is 1 only when the text differs, as
    // ".hidden" becomes "_hidden".
    const int changes = narrow != c.unhidden ? 1 : 0;
    EXPECT_EQ(PFUnhideName(narrow.data(), 0), changes) << c.name;
    EXPECT_EQ(narrow, c.unhidden);
    std::u16string wide;
    for (const char* p = c.name; *p != '\0'; ++p) wide.push_back(static_cast<unsigned char>(*p));
    PFUnhideName(wide.data(), 1);
    // The wide result is narrowed unit by unit for comparison, which matches because every row is
    // ASCII.
    EXPECT_EQ(std::string(wide.begin(), wide.end()), c.unhidden) << c.name;
  }
  // A null name changes nothing and returns 0.
  EXPECT_EQ(PFUnhideName(nullptr, 0), 0);
}

TEST(ConfineName, NullIsRefused) {
  EXPECT_EQ(PFConfineName(nullptr, 0), 0);
  EXPECT_EQ(PFConfineName(nullptr, 1), 0);
}

}  // namespace pf_confine_test
