/*
 * Checks the narrow and wide path helpers against tables of inputs: finding the parent folder,
 * taking base names, adding and trimming separators, and creating folders on disk under a
 * temporary folder. The width is chosen by an int argument, where 0 means char and 1 means
 * char16_t. The cases show that '/' and '\\' both act as separators, and that '\\' is the
 * separator AppendPathSeparator adds.
 */
#include <gtest/gtest.h>

#include <string>

#include "pdflib/util/util.h"
#include "tests/support/fixtures.h"

namespace paths_test {

TEST(Paths, ParentFolderInBothWidths) {
  struct Case {
    const char* path;
    int result;
    const char* folder;
  };
  const Case cases[] = {
      {"C:\\a\\b\\file.pdf", 1, "C:\\a\\b\\"},
      {"C:\\a\\b\\", 1, "C:\\a\\"},
      {"/out/sub/x.pdf", 1, "/out/sub/"},
      {"/out\\mixed/x.pdf", 1, "/out\\mixed/"},
      {"C:\\", 0, ""},
      {"file.pdf", 0, ""},
      {"", 0, ""},
  };
  for (const auto& c : cases) {
    char folder[64] = {};
    // A 0 result means there is no parent, as for a root such as "C:\\", a bare name or an empty
    // path, so the folder buffer is only compared when the result is 1.
    EXPECT_EQ(GetParentFolder(c.path, folder, 0), c.result) << c.path;
    if (c.result) {
      EXPECT_STREQ(folder, c.folder) << c.path;
    }
  }
  char16_t wide[64] = {};
  EXPECT_EQ(GetParentFolder(u"/a/b/c.pdf", wide, 1), 1);
  EXPECT_EQ(std::u16string(wide), u"/a/b/");
}

TEST(Paths, BaseNamesAndSeparators) {
  EXPECT_STREQ(GetBaseName("C:\\x/y\\z.pdf"), "z.pdf");
  EXPECT_STREQ(GetBaseName("plain"), "plain");
  EXPECT_EQ(std::u16string(GetBaseNameWide(u"/a/b")), u"b");
  char path[16] = "dir";
  AppendPathSeparator(path, 0);
  EXPECT_STREQ(path, "dir\\");
  // A second append must not double the separator when the path already ends in one.
  AppendPathSeparator(path, 0);
  EXPECT_STREQ(path, "dir\\");
  // CutToParentFolder drops the last component whether it is a folder with a trailing separator or
  // a file name, and leaves a name without any separator as it was.
  char cut1[] = "C:\\a\\b\\";
  CutToParentFolder(cut1);
  EXPECT_STREQ(cut1, "C:\\a\\");
  char cut2[] = "C:\\a\\b.pdf";
  CutToParentFolder(cut2);
  EXPECT_STREQ(cut2, "C:\\a\\");
  char cut3[] = "name";
  CutToParentFolder(cut3);
  EXPECT_STREQ(cut3, "name");
  char empty[] = "";
  StripTrailingSeparator(empty);
  EXPECT_STREQ(empty, "");
}

TEST(Paths, CreateFolderPathMakesTheFileFolders) {
  testsupport::TempDir dir;
  std::string file = dir.path() + "/a/b\\c/file.pdf";  // '\' is a separator too
  // Only the folders above the last component are made, so "file.pdf" is treated as a file name
  // and is not created.
  EXPECT_EQ(CreateFolderPath(file.c_str(), 0), 1);
  EXPECT_TRUE(testsupport::FileExists(dir.path() + "/a/b/c"));
  EXPECT_FALSE(testsupport::FileExists(dir.path() + "/a/b/c/file.pdf"));
  EXPECT_EQ(CreateFolderPath(file.c_str(), 0), 1);  // existing folders are fine

  std::u16string wide = u"/x/y/";
  std::string narrowRoot = dir.path();
  // Each char is widened one by one, which keeps the path unchanged only while the temporary
  // folder's path is ASCII.
  std::u16string root(narrowRoot.begin(), narrowRoot.end());
  std::u16string widePath = root + u"/w\u00E9/z/";
  EXPECT_EQ(CreateFolderPath(widePath.c_str(), 1), 1);  // a folder path gets the folders above it
  // The wide name is stored on disk in UTF-8, so the é from the char16_t path appears as the two
  // bytes C3 A9.
  EXPECT_TRUE(testsupport::FileExists(dir.path() + "/w\xC3\xA9"));
  // Even after a trailing separator, z is not made; only the folders above it are.
  EXPECT_FALSE(testsupport::FileExists(dir.path() + "/w\xC3\xA9/z"));
}

}  // namespace paths_test
