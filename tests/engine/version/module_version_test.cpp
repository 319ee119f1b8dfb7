/*
 * Checks the module version store: in a fresh process nothing has been set, so reading leaves the
 * caller's values alone and the short style prints "0.0". Once values are set, each style formats
 * them as the case table shows. Setting the version from the build copies the project's version
 * macros.
 */
#include "engine/version/module_version.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace module_version_test {

// The values are seeded with 7, 8, 9, 10 so that any write by GetModuleVersion shows. The verdict
// travels as the exit code, because this runs in the death test's child process.
void ExitZeroWhenUnset() {
  int32_t major = 7, minor = 8, build = 9, revision = 10;
  GetModuleVersion(&major, &minor, &build, &revision);
  const bool untouched = major == 7 && minor == 8 && build == 9 && revision == 10;
  std::exit(untouched && FormatModuleVersionString(kVersionStyleShort) == "0.0" ? 0 : 1);
}

// Runs first in a process of its own (the "threadsafe" style starts the program afresh), where
// nothing has set a version yet.
TEST(ModuleVersionDeathTest, WithoutAVersionTheValuesStayUntouched) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitZeroWhenUnset(), testing::ExitedWithCode(0), "");
}

TEST(ModuleVersion, StylesOfTheVersion) {
  struct Case {
    uint16_t major, minor, build, revision;
    const char* style3;
    const char* style4;
    const char* other;
  };
  const Case cases[] = {
      {2, 1, 0, 15, "2.1", "2.1 [15]", "2.1.0.15"},
      {2, 1, 3, 15, "2.1.3", "2.1.3 [15]", "2.1.3.15"},
      {0, 0, 0, 0, "0.0", "0.0 [0]", "0.0.0.0"},
      {65535, 65535, 65535, 65535, "65535.65535.65535", "65535.65535.65535 [65535]",
       "65535.65535.65535.65535"},
  };
  for (const Case& c : cases) {
    SetModuleVersion(c.major, c.minor, c.build, c.revision);
    EXPECT_EQ(FormatModuleVersionString(kVersionStyleShort), c.style3);
    EXPECT_EQ(FormatModuleVersionString(kVersionStyleRevision), c.style4);
    // Styles 1 and 0 both give all four parts, dotted.
    EXPECT_EQ(FormatModuleVersionString(1), c.other);
    EXPECT_EQ(FormatModuleVersionString(0), c.other);
  }
}

TEST(ModuleVersion, TheBuildsProjectVersion) {
  ModuleVersionSetFromBuild();
  int32_t major = -1, minor = -1, build = -1, revision = -1;
  GetModuleVersion(&major, &minor, &build, &revision);
  EXPECT_EQ(major, QUORVEX_VERSION_MAJOR + 0);
  EXPECT_EQ(minor, QUORVEX_VERSION_MINOR + 0);
  EXPECT_EQ(build, QUORVEX_VERSION_PATCH + 0);
  EXPECT_EQ(revision, QUORVEX_VERSION_TWEAK + 0);
}

}  // namespace module_version_test
