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

namespace fragment_target_test {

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

// A name from a document's text is one file name directly in the output folder; one that tried
// to climb out is worth a warning.
TEST_F(FragmentTargetTest, ADocumentNameIsPlacedAsOneFileName) {
  const std::string elsewhere = dir_.File("elsewhere");
  fs::create_directories(elsewhere);
  fs::create_directory_symlink(elsewhere, out_ + "/link");
  struct Case {
    std::string name;
    const char* placed;
    bool warned;  // "Fragment name leaves the output folder: <name>, written as <placed>"
  };
  const Case cases[] = {
      {"back\\..\\..\\x.PDF", "back_.._.._x.PDF", true},
      // Made one file name, a name never starts with a dot: its first dot becomes '_'.
      {"../x.pdf", "_._x.pdf", true},
      {".\\x.pdf", "__x.pdf", false},
      {"/abs/x.pdf", "_abs_x.pdf", true},
      {"C:\\x.pdf", "C__x.pdf", true},
      {"..", "untitled", true},
      // Folders are no longer made or followed: the link is never reached.
      {"link/x.pdf", "link_x.pdf", false},
      {"sub/x.pdf", "sub_x.pdf", false},
      {"x\\.PDF", "x_.PDF", false},
      {"a\tb\rc\nd\x7F.pdf", "a_b_c_d_.pdf", false},
      // Empty or only dots before the extension: hidden files no more.
      {"", "untitled", false},
      {".PDF", "untitled.PDF", false},
      {"..PDF", "untitled.PDF", false},
      {"...pdf", "untitled.pdf", false},
      // Names that work stay as they are: the callers unhide the names the document began.
      {"x.pdf", "x.pdf", false},
      {".hidden.pdf", ".hidden.pdf", false},
      {"a..b.pdf", "a..b.pdf", false},
      {"caf\xC3\xA9.pdf", "caf\xC3\xA9.pdf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = reports_.Text();
    char name[64] = {};
    std::snprintf(name, sizeof name, "%s", c.name.c_str());
    ASSERT_EQ(FragmentPlaceDocumentName(out_.c_str(), name, 0, path_, sizeof path_), 0u);
    EXPECT_EQ(std::string(name), c.placed);
    EXPECT_EQ(std::string(path_), out_ + "/" + c.placed);
    const std::string added = reports_.Text().substr(before.size());
    if (c.warned) {
      // One warning that names both, and no error.
      EXPECT_NE(added.find("Fragment name leaves the output folder: " + c.name +
                           ", written as " + c.placed),
                std::string::npos)
          << added;
      EXPECT_EQ(added.find("Fragment name leaves", added.find("written as")), std::string::npos);
    } else {
      EXPECT_EQ(added, "");
    }
  }
  EXPECT_FALSE(reports_.Reported(kErrBadFilename));
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_EQ(Tree(out_), std::vector<std::string>{out_ + "/link"});

  char16_t wide[64] = u"..\\sub\\x.pdf";
  char16_t widePath[256] = {};
  ASSERT_EQ(FragmentPlaceDocumentName(out_.c_str(), wide, 1, widePath, sizeof widePath), 0u);
  EXPECT_TRUE(std::u16string(wide) == u"_._sub_x.pdf");
  char16_t dots[64] = u".\x7F..PDF";
  ASSERT_EQ(FragmentPlaceDocumentName(out_.c_str(), dots, 1, widePath, sizeof widePath), 0u);
  EXPECT_TRUE(std::u16string(dots) == u"__..PDF");
  char16_t onlyDots[64] = u"...PDF";
  ASSERT_EQ(FragmentPlaceDocumentName(out_.c_str(), onlyDots, 1, widePath, sizeof widePath), 0u);
  EXPECT_TRUE(std::u16string(onlyDots) == u"untitled.PDF");
}

TEST_F(FragmentTargetTest, AMissingOutputFolderIsMadeComponentByComponent) {
  struct Case {
    std::string folder;
    std::string made;  // the folder that must exist afterwards
  };
  const std::vector<Case> cases = {
      {out_ + "/new", out_ + "/new"},
      {out_ + "/a/b/c/", out_ + "/a/b/c"},
      {out_ + "\\w\\x", out_ + "/w/x"},
      {out_, out_},  // there already
      {"", "."},     // the current folder
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FragmentMakeOutputFolder(c.folder.c_str()), 0u) << c.folder;
    EXPECT_TRUE(fs::is_directory(c.made)) << c.folder;
  }
  ASSERT_EQ(FragmentMakeFolderOf((out_ + "/p/q/frag.pdf").c_str()), 0u);
  EXPECT_TRUE(fs::is_directory(out_ + "/p/q"));
  EXPECT_FALSE(fs::exists(out_ + "/p/q/frag.pdf"));
  EXPECT_EQ(FragmentMakeFolderOf("frag.pdf"), 0u);  // no folder named at all
  EXPECT_FALSE(reports_.Reported(kErrDirNotCreated));

  // A folder that cannot be made is reported with its path.
  EXPECT_EQ(FragmentMakeOutputFolder("/proc/quorvex-new/sub"), kErrDirNotCreated);
  EXPECT_NE(reports_.Text().find("Folder could not be created."), std::string::npos);
  EXPECT_NE(reports_.Text().find("/proc/quorvex-new"), std::string::npos);
}

}  // namespace fragment_target_test
