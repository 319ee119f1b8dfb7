// Files found relative to the running program: beside it first (the build tree), then in the
// installed tree's folders.
#include "platform/sys/program_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace program_files_test {

namespace fs = std::filesystem;
using testsupport::TempDir;

TEST(PlatformProgramFolder, IsTheFolderOfTheRunningTestProgram) {
  const std::string folder = PlatformProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder[0], '/');
  EXPECT_NE(folder.back(), '/');
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::exists(folder + "/" + fs::read_symlink("/proc/self/exe").filename().string()));
}

TEST(PlatformFindProgramFile, TheFirstFolderHoldingTheFileWins) {
  struct Case {
    const char* what;
    std::vector<std::string> present;  // files made, relative to the temporary root
    std::string expected;              // relative to the temporary root
  };
  const std::vector<Case> cases = {
      {"beside the program", {"bin/guide.pdf"}, "bin/guide.pdf"},
      {"installed", {"share/doc/q/guide.pdf"}, "bin/../share/doc/q/guide.pdf"},
      {"beside wins over installed", {"bin/guide.pdf", "share/doc/q/guide.pdf"}, "bin/guide.pdf"},
      {"nowhere: the first folder's path", {}, "bin/guide.pdf"},
  };
  for (const Case& c : cases) {
    TempDir root;
    fs::create_directories(root.File("bin"));
    for (const std::string& file : c.present) {
      fs::create_directories(fs::path(root.File(file)).parent_path());
      testsupport::WriteFile(root.File(file), "x");
    }
    EXPECT_EQ(PlatformFindProgramFile(root.File("bin"), {".", "../share/doc/q"}, "guide.pdf"),
              root.File(c.expected))
        << c.what;
  }
}

TEST(PlatformFindProgramFile, AbsoluteFoldersAndFoldersByAnEmptyName) {
  TempDir root;
  fs::create_directories(root.File("bin"));
  fs::create_directories(root.File("lib/q/plug_ins"));
  testsupport::WriteFile(root.File("guide.pdf"), "x");
  // An absolute folder is taken as it is; a trailing '/' is not doubled.
  EXPECT_EQ(PlatformFindProgramFile("/nowhere", {"/nowhere/a", (root.path() + "/").c_str()},
                                    "guide.pdf"),
            root.File("guide.pdf"));
  // With an empty name a folder is found when it exists (the path ends in '/').
  EXPECT_EQ(PlatformFindProgramFile(root.File("bin"), {"plug_ins", "../lib/q/plug_ins"}, ""),
            root.File("bin/../lib/q/plug_ins/"));
  EXPECT_EQ(PlatformFindProgramFile(root.File("bin"), {"plug_ins", "../lib/none"}, ""),
            root.File("bin/plug_ins/"));
}

}  // namespace program_files_test
