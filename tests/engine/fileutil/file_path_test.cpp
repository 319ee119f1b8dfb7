/*
 * Tests for the file-path helpers, run against real files in a fresh temporary folder: wildcard
 * matching with and without case folding, existence checks that take '*' and '?' in the path,
 * numbering a name until it is free, the fixed-size path object, copy, move and delete, the stream
 * and buffer wrappers, and temporary file names. Each test makes its own TempDir, and files
 * written by one case of a loop stay in place for the cases after it.
 */
#include "engine/fileutil/file_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/fixtures.h"

namespace file_path_test {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Each case gives the result without folding (exact) and with it (folded); '?' needs exactly one
// character while '*' also matches nothing, and the last case shows folding does not pair those
// two bytes as one letter.
TEST(FileUtil, WildcardMatchesHonoursTheCaseFlag) {
  struct Case {
    const char* pattern;
    const char* name;
    bool exact;
    bool folded;
  };
  const Case cases[] = {
      {"*.pdf", "a.pdf", true, true},    {"*.pdf", "A.PDF", false, true},
      {"r?port*", "Report1", false, true}, {"*a*b", "xAyB", false, true},
      {"*", "", true, true},             {"?", "", false, false},
      {"a", "ab", false, false},         {"\xC4*", "\xE4x", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WildcardMatches(c.pattern, c.name, false), c.exact) << c.pattern << " " << c.name;
    EXPECT_EQ(WildcardMatches(c.pattern, c.name, true), c.folded) << c.pattern << " " << c.name;
  }
}

// The three flags are ints, 1 or 0, as the checks return them.
TEST(FileUtil, ExistenceTests) {
  TempDir dir;
  WriteFile(dir.File("report.pdf"), "x");
  ::mkdir(dir.File("sub").c_str(), 0700);
  struct Case {
    std::string path;
    int exists, isFile, isFolder;
  };
  // A pattern counts as existing when some entry matches it, and its kind is that entry's: "s*"
  // finds the folder sub, "*.pdf" the file report.pdf; a backslash works as a folder separator.
  const Case cases[] = {
      {dir.File("report.pdf"), 1, 1, 0},
      {dir.File("sub"), 1, 0, 1},
      {dir.File("missing"), 0, 0, 0},  // a missing path is no folder
      {dir.File("*.pdf"), 1, 1, 0},
      {dir.File("rep?rt.pdf"), 1, 1, 0},
      {dir.File("s*"), 1, 0, 1},
      {dir.File("[r]eport.pdf"), 0, 0, 0},  // only '*' and '?' are wildcards
      {dir.path() + "\\report.pdf", 1, 1, 0},
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FilePath path(c.path.c_str());
    EXPECT_EQ(FilePathExists(path, 1), c.exists);
    EXPECT_EQ(FilePathIsFile(path), c.isFile);
    EXPECT_EQ(FilePathIsFolder(path), c.isFolder);
    // PathExists with 0 answers whether anything is there, with 1 whether it is a file, so each
    // case's exists and isFile columns serve both calls.
    EXPECT_EQ(PathExists(c.path.c_str(), 0) != 0, c.exists == 1);
    EXPECT_EQ(PathExists(c.path.c_str(), 1) != 0, c.isFile == 1);
  }
  EXPECT_EQ(PathExists(nullptr, 0), 0);
  EXPECT_NE(FolderExists(dir.File("sub").c_str()), 0);  // empty, still found
  EXPECT_EQ(FolderExists(dir.File("report.pdf").c_str()), 0);
  EXPECT_EQ(FolderExists(dir.File("missing").c_str()), 0);
  EXPECT_EQ(FolderExists(""), 0);
  EXPECT_EQ(FolderExists(nullptr), 0);
}

TEST(FileUtil, MakeUnique) {
  TempDir dir;
  ::mkdir(dir.File("a.folder").c_str(), 0700);
  WriteFile(dir.File("report.pdf"), "x");
  WriteFile(dir.File("a.folder/report.v2.pdf"), "x");
  WriteFile(dir.File("a.folder/noext"), "x");
  struct Case {
    std::string before;
    std::string existsToo;  // made before the call, "" for none
    std::string after;
  };
  // Trace: report.pdf exists, so the first case gets report1.pdf; the second writes report1.pdf
  // first, so the count goes on to report2.pdf.
  const Case cases[] = {
      {dir.File("report.pdf"), "", dir.File("report1.pdf")},
      {dir.File("report.pdf"), dir.File("report1.pdf"), dir.File("report2.pdf")},
      {dir.File("free.pdf"), "", dir.File("free.pdf")},
      // The folder's dot and the name's first dot stay; the number goes before the last.
      {dir.File("a.folder/report.v2.pdf"), "", dir.File("a.folder/report.v21.pdf")},
      {dir.File("a.folder/noext"), "", dir.File("a.folder/noext1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    // The file stays for the cases after this one.
    if (!c.existsToo.empty()) WriteFile(c.existsToo, "y");
    FilePath path(c.before.c_str());
    EXPECT_EQ(FilePathMakeUnique(&path), 0);
    EXPECT_STREQ(FilePathText(path), c.after.c_str());
  }
}

TEST(FileUtil, MakeUniqueRefusesAResultBeyondTheLimit) {
  TempDir dir;
  std::string name = dir.path() + "/";
  // The name is made exactly kFilePathSize - 1 bytes long, the longest that fits, so even one
  // added digit would not fit.
  name += std::string(kFilePathSize - 1 - name.size() - 4, 'n') + ".pdf";
  ASSERT_EQ(name.size(), kFilePathSize - 1);
  WriteFile(name, "x");
  FilePath path(name.c_str());
  // ENAMETOOLONG is returned and the path is left as it was instead of being cut to fit.
  EXPECT_EQ(FilePathMakeUnique(&path), ENAMETOOLONG);
  EXPECT_EQ(std::string(FilePathText(path)), name);  // not cut
}

TEST(FileUtil, PathObject) {
  const FilePath empty;
  EXPECT_EQ(FilePathIsEmpty(empty), 1);
  FilePath a("x/y.pdf");
  FilePath b(a);
  EXPECT_EQ(FilePathEquals(a, b), 1);
  b = "x/Y.pdf";
  EXPECT_EQ(FilePathEquals(a, b), 0);  // case counts
  EXPECT_EQ(FilePathIsEmpty(a), 0);
  // A long text is cut whole characters at a time.
  const std::string longText = std::string(258, 'a') + "\xC3\xA9";
  EXPECT_EQ(FilePathFits(longText.c_str()), 0);
  const FilePath cut(longText.c_str());
  // The 258 'a's plus the two-byte é do not fit; the é is dropped whole rather than keeping its
  // first byte.
  EXPECT_EQ(std::string(FilePathText(cut)), std::string(258, 'a'));
}

TEST(FileUtil, MoveDeleteCopyAndSize) {
  TempDir dir;
  const FilePath a(dir.File("a.txt").c_str());
  const FilePath b(dir.File("b.txt").c_str());
  const FilePath missing(dir.File("none").c_str());
  WriteFile(dir.File("a.txt"), "alpha");
  EXPECT_EQ(FilePathGetSize(a), 5);
  // A missing file reports size 0, the same as an empty one.
  EXPECT_EQ(FilePathGetSize(missing), 0);

  EXPECT_EQ(FilePathCopy(a, b), 0);
  EXPECT_EQ(ReadFile(dir.File("b.txt")), "alpha");
  WriteFile(dir.File("a.txt"), "beta!!");
  EXPECT_EQ(FilePathCopy(a, b), 0);  // replaces
  EXPECT_EQ(ReadFile(dir.File("b.txt")), "beta!!");
  // A failed copy leaves the target as it was.
  EXPECT_EQ(FilePathCopy(missing, b), ENOENT);
  EXPECT_EQ(ReadFile(dir.File("b.txt")), "beta!!");

  // Unlike copy, move refuses an existing target with EEXIST and leaves the source in place.
  EXPECT_EQ(FilePathMove(a, b), EEXIST);  // never replaces
  EXPECT_TRUE(testsupport::FileExists(dir.File("a.txt")));
  const FilePath c(dir.File("c.txt").c_str());
  EXPECT_EQ(FilePathMove(a, c), 0);
  EXPECT_FALSE(testsupport::FileExists(dir.File("a.txt")));
  EXPECT_EQ(ReadFile(dir.File("c.txt")), "beta!!");

  EXPECT_EQ(FilePathDelete(c), 0);
  EXPECT_EQ(FilePathDelete(c), ENOENT);
}

TEST(FileUtil, Streams) {
  TempDir dir;
  const FilePath path(dir.File("s.txt").c_str());
  {
    PathFile file;
    // The last argument picks failure handling: 0 returns null, 1 throws an int (-3 for a missing
    // file, as below).
    ASSERT_NE(PathFileOpen(&file, path, "wb", 1), nullptr);
    std::fputs("text", file.handle);
  }  // closed by its destructor
  EXPECT_EQ(ReadFile(dir.File("s.txt")), "text");
  PathFile file;
  const FilePath missing(dir.File("no/such.txt").c_str());
  EXPECT_EQ(PathFileOpen(&file, missing, "rb", 0), nullptr);
  int thrown = 0;
  try {
    PathFileOpen(&file, missing, "rb", 1);
  } catch (int value) {
    thrown = value;
  }
  EXPECT_EQ(thrown, -3);
  struct Named {
    std::string path;
    const char* PathText() const { return path.c_str(); }
  };
  // Any type with a PathText() method can name the file to open.
  EXPECT_NE(PathFileOpenFrom(&file, Named{dir.File("s.txt")}, "rb", 0), nullptr);
  PathFileClose(&file);
  PathFileClose(&file);  // a closed one is left alone
  EXPECT_EQ(file.handle, nullptr);

  FileBuffer buffer;
  FileBufferAllocate(&buffer, 64);
  ASSERT_NE(buffer.block, nullptr);
  ZeroBytes(buffer.block, 64);
  EXPECT_EQ(static_cast<unsigned char*>(buffer.block)[63], 0);
  FileBufferFree(&buffer);
  EXPECT_EQ(buffer.block, nullptr);
}

TEST(FileUtil, TempFileNames) {
  char first[kFilePathSize];
  char second[kFilePathSize];
  const uint32_t a = MakeTempFileName("quorvex", first);
  const uint32_t b = MakeTempFileName("q", second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  const std::string one = first;
  const std::string base = one.substr(one.rfind('/') + 1);
  char expected[16];
  // The expected base name is the prefix's first three characters, the returned number as four hex
  // digits, then ".tmp".
  std::snprintf(expected, sizeof expected, "quo%04X.tmp", a);
  EXPECT_EQ(base, expected);
  EXPECT_NE(one.find("VORN PDF Quorvex-"), std::string::npos);
  EXPECT_TRUE(testsupport::FileExists(one));
  EXPECT_NE(one, std::string(second));
  // A prefix holding a folder separator is refused with 0.
  EXPECT_EQ(MakeTempFileName("../x", first), 0u);
  ::unlink(one.c_str());
  ::unlink(second);
}

}  // namespace file_path_test
