// Target paths of fragments: joining folder and name, and the confinement of names that come
// from documents.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/fragment/fragment_target.h"
#include "tests/pdflib/stream/stream_helpers.h"
#include "tests/support/fixtures.h"

namespace {

namespace fs = std::filesystem;

// Every path below root, to prove that a refused name made nothing anywhere.
std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

class FragmentTargetTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(out_); }

  ErrorNumber Confine(const std::string& name, int makeFolders = 1) {
    return FragmentConfineTarget(out_.c_str(), name.c_str(), 0, makeFolders, path_, sizeof path_);
  }

  testsupport::TempDir dir_;
  std::string out_ = dir_.File("out");
  char path_[kFragmentPathBytes] = {};
  sbtest::ReportCapture reports_;
};

TEST_F(FragmentTargetTest, JoinPutsOneSeparatorBetweenFolderAndName) {
  struct Case {
    const char* folder;
    const char* expected;
  };
  const Case cases[] = {
      {"out", "out/a.pdf"},
      {"out/", "out/a.pdf"},
      {"out\\", "out\\a.pdf"},
      // The current folder: never a name at the root of the file system.
      {"", "a.pdf"},
      {nullptr, "a.pdf"},
  };
  for (const Case& c : cases) {
    char path[64] = {};
    ASSERT_EQ(FragmentJoinPath(c.folder, "a.pdf", 0, path, sizeof path), 0u);
    EXPECT_STREQ(path, c.expected) << (c.folder != nullptr ? c.folder : "(null)");
  }
  char16_t wide[64] = {};
  ASSERT_EQ(FragmentJoinPath("d\xC3\xA9j\xC3\xA0", u"\u00e9t\u00e9.pdf", 1, wide, sizeof wide), 0u);
  EXPECT_EQ(std::u16string(wide), u"d\u00e9j\u00e0/\u00e9t\u00e9.pdf");
}

TEST_F(FragmentTargetTest, JoinRefusesAPathThatDoesNotFit) {
  char path[8] = {};
  EXPECT_EQ(FragmentJoinPath("folder", "a.pdf", 0, path, sizeof path), kErrBadFilename);
  EXPECT_TRUE(reports_.Reported(kErrBadFilename));
  char16_t wide[8] = {};
  EXPECT_EQ(FragmentJoinPath("f", u"abcdefgh", 1, wide, sizeof wide), kErrBadFilename);
}

TEST_F(FragmentTargetTest, NamesThatLeaveTheFolderAreRefusedAndMakeNothing) {
  const std::string outside = dir_.File("x.pdf");
  const std::vector<std::string> names = {
      "..\\..\\x.pdf", "../x.pdf",  "sub/../../x.pdf", "sub\\..\\..\\x.pdf", outside,
      "\\x.pdf",       "/x.pdf",    "C:x.pdf",         "c:\\x.pdf",          "a//b.pdf",
      "./x.pdf",       "sub/./x.pdf", "sub/",          "",                   "..",
      ".",
  };
  const std::vector<std::string> before = Tree(dir_.path());
  for (const std::string& name : names) {
    EXPECT_EQ(Confine(name), kErrBadFilename) << name;
  }
  EXPECT_EQ(Tree(dir_.path()), before);
  EXPECT_TRUE(reports_.Text().find("Fragment name leaves the output folder") != std::string::npos);

  char16_t wide[256] = {};
  EXPECT_EQ(FragmentConfineTarget(out_.c_str(), u"..\\..\\x.pdf", 1, 1, wide, sizeof wide),
            kErrBadFilename);
  EXPECT_EQ(FragmentConfineTarget(out_.c_str(), u"sub/x.pdf", 1, 1, wide, sizeof wide), 0u);
  EXPECT_TRUE(fs::is_directory(out_ + "/sub"));
}

TEST_F(FragmentTargetTest, FolderComponentsAreMadeBelowTheOutputFolder) {
  ASSERT_EQ(Confine("one\\two/x.pdf"), 0u);
  EXPECT_EQ(std::string(path_), out_ + "/one\\two/x.pdf");
  EXPECT_TRUE(fs::is_directory(out_ + "/one/two"));
  EXPECT_FALSE(fs::exists(out_ + "/one/two/x.pdf"));  // the file is the writer's

  // Without folder making nothing is created, and the path is the same.
  ASSERT_EQ(Confine("three/x.pdf", 0), 0u);
  EXPECT_EQ(std::string(path_), out_ + "/three/x.pdf");
  EXPECT_FALSE(fs::exists(out_ + "/three"));
}

TEST_F(FragmentTargetTest, AFolderLinkThatLeadsOutsideIsRefused) {
  const std::string elsewhere = dir_.File("elsewhere");
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, out_ + "/link");
  EXPECT_EQ(Confine("link/x.pdf"), kErrBadFilename);
  EXPECT_EQ(Confine("link/new/x.pdf"), kErrBadFilename);
  EXPECT_FALSE(fs::exists(elsewhere + "/new"));

  // A link that stays inside is only another way into the output folder.
  fs::create_directories(out_ + "/real");
  fs::create_directory_symlink(out_ + "/real", out_ + "/inner");
  EXPECT_EQ(Confine("inner/x.pdf"), 0u);
}

TEST_F(FragmentTargetTest, AnEmptyOutputFolderIsTheCurrentFolder) {
  const fs::path previous = fs::current_path();
  fs::current_path(out_);
  char path[64] = {};
  const ErrorNumber made = FragmentConfineTarget("", "sub/x.pdf", 0, 1, path, sizeof path);
  const ErrorNumber escaped = FragmentConfineTarget("", "..\\x.pdf", 0, 1, path, sizeof path);
  fs::current_path(previous);
  EXPECT_EQ(made, 0u);
  EXPECT_EQ(escaped, kErrBadFilename);
  EXPECT_TRUE(fs::is_directory(out_ + "/sub"));
  EXPECT_FALSE(fs::exists("/sub/x.pdf"));
}

TEST_F(FragmentTargetTest, MissingOutputFolderAndUnmakeableFolders) {
  EXPECT_EQ(FragmentConfineTarget(dir_.File("missing").c_str(), "x.pdf", 0, 1, path_,
                                  sizeof path_),
            kErrDirNotFound);
  EXPECT_TRUE(reports_.Reported(kErrDirNotFound));
  // Not even the super-user makes folders in /proc.
  EXPECT_EQ(FragmentConfineTarget("/proc", "quorvex-new/x.pdf", 0, 1, path_, sizeof path_),
            kErrDirNotCreated);
  EXPECT_TRUE(reports_.Text().find("Folder could not be created.") != std::string::npos);
}

TEST_F(FragmentTargetTest, MakeFoldersAppendsToTheGivenFolder) {
  char path[256] = {};
  std::snprintf(path, sizeof path, "%s/", out_.c_str());
  ASSERT_EQ(SplitByCoordinateFileMakeFolders(path, "a/b.pdf", 0, sizeof path), 0u);
  EXPECT_EQ(std::string(path), out_ + "/a/b.pdf");
  EXPECT_TRUE(fs::is_directory(out_ + "/a"));

  char16_t wide[256] = {};
  for (size_t i = 0; i < out_.size(); ++i) wide[i] = static_cast<char16_t>(out_[i]);
  wide[out_.size()] = u'/';
  EXPECT_EQ(SplitByCoordinateFileMakeFolders(wide, u"../b.pdf", 1, sizeof wide),
            kErrBadFilename);
}

}  // namespace
