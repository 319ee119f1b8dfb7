/*
 * Tests the watch helpers on real files in a temporary folder. Names are matched against patterns
 * without regard to case. Numbered names are built for clashes, and moves use the first free
 * number, so no file is ever replaced. Moves to another file system copy and then delete. Searches
 * return only regular files that still exist. A file counts as in use while its modification time
 * is recent. Folders are made together with their parents.
 */
#include "engine/watch/watch_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "tests/support/fixtures.h"

namespace watch_files_test {

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(WatchFilesTest, PatternsIgnoreCase) {
  struct Case {
    const char* pattern;
    const char* name;
    int matches;
  };
  // A pattern must match the whole name, so "a.pdf.txt" fails. A star may match nothing, so ".pdf"
  // matches "*.pdf". The dot is literal, so "apdf" fails.
  const Case cases[] = {
      {"*.pdf", "a.pdf", 1},   {"*.pdf", "SCAN.PDF", 1}, {"*.pdf", "a.pdf.txt", 0},
      {"*.pdf", ".pdf", 1},    {"*.die", "stop.DIE", 1}, {"a?c*", "ABCdef", 1},
      {"*.txt", "list.txt", 1}, {"*a*a*", "banana", 1},  {"*.pdf", "apdf", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WatchPatternMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
  }
}

TEST(WatchFilesTest, NumberedNamesStartAtTwo) {
  // Number 1 leaves the name as it is. In these cases ".pdf", in any case, gets "_n" inserted
  // before it, while "list.txt" gets "_2" appended at the end.
  EXPECT_EQ(WatchNumberedName("a.pdf", 1), "a.pdf");
  EXPECT_EQ(WatchNumberedName("a.pdf", 2), "a_2.pdf");
  EXPECT_EQ(WatchNumberedName("SCAN.PDF", 3), "SCAN_3.PDF");
  EXPECT_EQ(WatchNumberedName("list.txt", 2), "list.txt_2");
  // A separator is added only when the folder does not already end in a slash or backslash.
  EXPECT_EQ(WatchJoin("in/", "a"), "in/a");
  EXPECT_EQ(WatchJoin("in\\", "a"), "in\\a");
  EXPECT_EQ(WatchJoin("in", "a"), "in/a");
}

TEST(WatchFilesTest, MovesNeverReplaceAFile) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("done"));
  WriteFile(dir.File("done/a.pdf"), "first");
  WriteFile(dir.File("done/a_2.pdf"), "second");
  WriteFile(dir.File("a.pdf"), "third");
  std::string final;
  // Because a.pdf and a_2.pdf are taken, the move lands on a_3.pdf.
  ASSERT_EQ(WatchMoveNumbered(dir.File("a.pdf"), dir.File("done"), "a.pdf", &final), 0);
  EXPECT_EQ(final, dir.File("done/a_3.pdf"));
  EXPECT_EQ(ReadFile(dir.File("done/a.pdf")), "first");
  EXPECT_EQ(ReadFile(dir.File("done/a_2.pdf")), "second");
  EXPECT_EQ(ReadFile(dir.File("done/a_3.pdf")), "third");
  EXPECT_FALSE(FileExists(dir.File("a.pdf")));
  // A missing folder or source is an error, and nothing is lost.
  WriteFile(dir.File("b.pdf"), "b");
  // The reported path is the unnumbered target, and the source stays in place.
  EXPECT_EQ(WatchMoveNumbered(dir.File("b.pdf"), dir.File("nowhere"), "b.pdf", &final), ENOENT);
  EXPECT_EQ(final, dir.File("nowhere/b.pdf"));  // where it was going, for the report
  EXPECT_EQ(ReadFile(dir.File("b.pdf")), "b");
  // A null result pointer is accepted here.
  EXPECT_NE(WatchMoveNumbered(dir.File("gone.pdf"), dir.File("done"), "gone.pdf", nullptr), 0);
}

TEST(WatchFilesTest, MovesAcrossFileSystemsCopyThenDelete) {
  struct stat shm, tmp;
  TempDir dir;
  // Equal st_dev values mean the same file system, where a plain rename would do. The test skips
  // in that case.
  if (stat("/dev/shm", &shm) != 0 || stat(dir.path().c_str(), &tmp) != 0 ||
      shm.st_dev == tmp.st_dev) {
    GTEST_SKIP() << "no second file system to move to";
  }
  // The process id keeps folders of parallel test runs apart.
  const std::string other = "/dev/shm/quorvex-watch-" + std::to_string(getpid());
  std::filesystem::create_directories(other);
  WriteFile(other + "/a.pdf", "kept");
  const std::string bytes(300000, 'x');
  WriteFile(dir.File("a.pdf"), bytes);
  std::string final;
  EXPECT_EQ(WatchMoveNumbered(dir.File("a.pdf"), other, "a.pdf", &final), 0);
  EXPECT_EQ(final, other + "/a_2.pdf");
  EXPECT_EQ(ReadFile(other + "/a_2.pdf"), bytes);
  EXPECT_EQ(ReadFile(other + "/a.pdf"), "kept");
  EXPECT_FALSE(FileExists(dir.File("a.pdf")));
  // No copy is left behind under another name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(other),
                          std::filesystem::directory_iterator()),
            2);
  std::filesystem::remove_all(other);
}

TEST(WatchFilesTest, SearchTakesPlainMatchingFilesOnly) {
  TempDir dir;
  WriteFile(dir.File("b.pdf"), "b");
  WriteFile(dir.File("A.PDF"), "a");
  WriteFile(dir.File("c.txt"), "c");
  // The pipe, the folder and the link all match "*.pdf" but are not regular files, so the search
  // leaves them out.
  ASSERT_EQ(mkfifo(dir.File("pipe.pdf").c_str(), 0600), 0);
  std::filesystem::create_directories(dir.File("folder.pdf"));
  ASSERT_EQ(symlink(dir.File("b.pdf").c_str(), dir.File("link.pdf").c_str()), 0);
  WatchSearch search;
  WatchSearchStart(&search, dir.path(), "*.pdf");
  std::string name;
  std::vector<std::string> found;
  // The search does not return late.pdf, which was made after it started. b.pdf is removed before
  // its turn and is skipped, so only A.PDF remains.
  WriteFile(dir.File("late.pdf"), "late");  // after the search began: the next search finds it
  std::filesystem::remove(dir.File("b.pdf"));  // gone before its turn: skipped
  while (WatchSearchNext(&search, dir.path(), &name)) found.push_back(name);
  EXPECT_EQ(found, std::vector<std::string>{"A.PDF"});
  EXPECT_TRUE(WatchFileInUse(dir.File("A.PDF")));
  // Moving the modification time ten seconds back makes the file no longer count as in use.
  std::filesystem::last_write_time(
      dir.File("A.PDF"), std::filesystem::file_time_type::clock::now() - std::chrono::seconds(10));
  EXPECT_FALSE(WatchFileInUse(dir.File("A.PDF")));
}

// Done and error folders are made as the output folder is, missing parents included; what keeps
// one from being a folder is its errno.
TEST(WatchFilesTest, FoldersAreMadeWithTheFoldersAboveThem) {
  TempDir dir;
  WriteFile(dir.File("file"), "in the way");
  std::filesystem::create_directories(dir.File("there"));
  struct Case {
    std::string folder;
    int result;
  };
  // A trailing slash and a backslash are both taken as separators, and a folder that already
  // exists gives 0. A file in the way gives ENOTDIR, also for a path below that file.
  const Case cases[] = {
      {dir.File("done"), 0},
      {dir.File("a/b/error/"), 0},
      {dir.File("a\\c"), 0},
      {dir.File("there"), 0},
      {dir.File("file"), ENOTDIR},
      {dir.File("file/below"), ENOTDIR},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WatchMakeFolder(c.folder), c.result) << c.folder;
    std::string made = c.folder;
    std::replace(made.begin(), made.end(), '\\', '/');
    EXPECT_EQ(std::filesystem::is_directory(made), c.result == 0) << c.folder;
  }
  // The blocking file is left unchanged.
  EXPECT_EQ(ReadFile(dir.File("file")), "in the way");
}

}  // namespace watch_files_test
