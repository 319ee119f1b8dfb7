// Names from untrusted text stay inside their folder.
#include <gtest/gtest.h>

#include <string>

#include "pdflib/file/pf_confine.h"

namespace pf_confine_test {

struct ConfineCase {
  const char* name;
  int inside;
};

class ConfineName : public ::testing::TestWithParam<ConfineCase> {};

TEST_P(ConfineName, NarrowAndWideAgree) {
  const ConfineCase& c = GetParam();
  EXPECT_EQ(PFConfineName(c.name, 0), c.inside) << c.name;
  std::u16string wide;
  for (const char* p = c.name; *p != '\0'; ++p) wide.push_back(static_cast<unsigned char>(*p));
  EXPECT_EQ(PFConfineName(wide.c_str(), 1), c.inside) << c.name;
}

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

TEST(ConfineName, NullIsRefused) {
  EXPECT_EQ(PFConfineName(nullptr, 0), 0);
  EXPECT_EQ(PFConfineName(nullptr, 1), 0);
}

}  // namespace pf_confine_test
