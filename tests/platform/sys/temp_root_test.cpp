/*
 * Tests the per-user temporary root and the job folders made in it. The system temp folder is
 * TMPDIR when absolute, else /tmp. The root is that folder plus the product prefix and the user
 * id; it is created 0700 and returned with a trailing '/'. It is refused with 411 and a reason
 * naming the path when it is a link, not a folder, open to group or others, or owned by another
 * user. Job folders are named from a process id and a drawn name. Cleanup removes only ended
 * processes' folders that are empty or hold only files a predicate accepts, and only ended
 * processes' regular files.
 */
#include "platform/sys/temp_root.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/processes.h"
#include "tests/support/scopes.h"

namespace fs = std::filesystem;

namespace temp_root_test {

using testsupport::EnvScope;

// lstat reports a link as itself, so an entry is never judged by its target.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

// Roots and job folders end in '/'; stripping it makes lstat examine the entry itself rather than
// resolve through it.
std::string Bare(std::string path) {
  if (!path.empty() && path.back() == '/') path.pop_back();
  return path;
}

TEST(TempRootTest, SystemTempFolderComesFromAbsoluteTmpdirOnly) {
  struct Case {
    const char* tmpdir;
    const char* expected;
  };
  // Unset, empty and relative values fall back to /tmp; an absolute value loses its trailing '/'.
  const Case cases[] = {
      {nullptr, "/tmp"},
      {"", "/tmp"},
      {"relative/dir", "/tmp"},
      {"/var/scratch/", "/var/scratch"},
      {"/data/t", "/data/t"},
  };
  for (const Case& c : cases) {
    EnvScope env("TMPDIR", c.tmpdir);
    EXPECT_EQ(PlatformSystemTempFolder(), c.expected) << (c.tmpdir ? c.tmpdir : "(unset)");
  }
}

TEST(TempRootTest, RootIsCreatedPrivateAndFoundAgain) {
  testsupport::TempDir dir;
  const uid_t uid = geteuid();
  const std::string expected = dir.path() + "/VORN PDF Quorvex-" + std::to_string(uid) + "/";
  const mode_t oldMask = umask(0);  // a permissive umask must not open the root
  std::string root, why;
  const ErrorNumber first = PlatformTempRootFor(dir.path(), uid, &root, &why);
  // The mask is restored before the first assertion, which would return early and leave it at 0.
  umask(oldMask);
  ASSERT_EQ(first, 0u) << why;
  EXPECT_EQ(root, expected);
  EXPECT_TRUE(S_ISDIR(ModeOf(Bare(root))));
  EXPECT_EQ(ModeOf(Bare(root)) & 0777, 0700u);

  testsupport::WriteFile(root + "kept", "x");
  std::string again;
  // A trailing '/' on the temp folder yields the same root without a doubled separator, and the
  // root's contents are kept.
  ASSERT_EQ(PlatformTempRootFor(dir.path() + "/", uid, &again, &why), 0u) << why;
  EXPECT_EQ(again, expected);
  EXPECT_TRUE(testsupport::FileExists(root + "kept"));
}

TEST(TempRootTest, PublicRootFollowsTmpdir) {
  testsupport::TempDir dir;
  EnvScope env("TMPDIR", dir.path().c_str());
  std::string root, why;
  ASSERT_EQ(PlatformTempRoot(&root, &why), 0u) << why;
  // PlatformTempRootPath gives the root without the trailing '/' that the returned root carries.
  EXPECT_EQ(root, PlatformTempRootPath(dir.path(), geteuid()) + "/");
}

// Each case prepares the root's place in a fresh folder so that the checks must refuse it.
TEST(TempRootTest, UnsafeRootsAreRefused) {
  struct Case {
    const char* name;
    std::function<void(const std::string& root)> prepare;
    const char* reason;
  };
  const Case cases[] = {
      {"symbolic link to a private folder",
       [](const std::string& root) {
         const std::string target = root + ".target";
         ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
         // A link is refused even when it points at a private folder of this user.
         ASSERT_EQ(symlink(target.c_str(), root.c_str()), 0);
       },
       "is a symbolic link"},
      {"dangling symbolic link",
       [](const std::string& root) {
         ASSERT_EQ(symlink((root + ".nowhere").c_str(), root.c_str()), 0);
       },
       "is a symbolic link"},
      {"regular file", [](const std::string& root) { testsupport::WriteFile(root, "x"); },
       "is not a folder"},
      {"folder open to others",
       [](const std::string& root) {
         ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
         // chmod sets the exact bits, which mkdir alone would pass through the umask.
         ASSERT_EQ(chmod(root.c_str(), 0755), 0);
       },
       "can be used by other users"},
      {"folder open to the group",
       [](const std::string& root) {
         ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
         ASSERT_EQ(chmod(root.c_str(), 0770), 0);
       },
       "can be used by other users"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    const std::string rootPath = PlatformTempRootPath(dir.path(), geteuid());
    c.prepare(rootPath);
    // root starts non-empty so the test sees a refusal clear it.
    std::string root = "stale", why;
    // Every case is refused with 411, and the reason names both the path and what is wrong with
    // it.
    EXPECT_EQ(PlatformTempRootFor(dir.path(), geteuid(), &root, &why), 411u);
    EXPECT_EQ(root, "");
    EXPECT_NE(why.find(rootPath), std::string::npos) << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    // Job folders are refused there as well, and nothing is made through a link.
    std::string folder;
    EXPECT_EQ(PlatformCreateJobFolder(rootPath, [] { return std::string("job"); }, 3, &folder,
                                      &why),
              411u);
    // A job folder made through the link would appear in its target.
    EXPECT_FALSE(fs::exists(rootPath + ".target/job"));
  }
}

TEST(TempRootTest, RootOfAnotherOwnerIsRefused) {
  testsupport::TempDir dir;
  // The root of user uid+1, made here by this user, has the wrong owner for uid+1.
  const uid_t other = geteuid() + 1;
  std::string root, why;
  EXPECT_EQ(PlatformTempRootFor(dir.path(), other, &root, &why), 411u);
  EXPECT_NE(why.find("belongs to another user"), std::string::npos) << why;

  // And a root of this user's name that someone else owns (possible only with privileges).
  const std::string mine = PlatformTempRootPath(dir.path(), geteuid());
  ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
  // Giving a folder to another uid needs privileges; without them the rest is skipped.
  if (chown(mine.c_str(), geteuid() + 4242, static_cast<gid_t>(-1)) != 0) {
    GTEST_SKIP() << "cannot give a folder away without privileges";
  }
  EXPECT_EQ(PlatformTempRootFor(dir.path(), geteuid(), &root, &why), 411u);
  EXPECT_NE(why.find("belongs to another user"), std::string::npos) << why;
}

TEST(TempRootTest, MissingTemporaryFolderCannotHoldARoot) {
  testsupport::TempDir dir;
  std::string root, why;
  // The root's parent does not exist, so creation fails with 410 rather than a refusal.
  EXPECT_EQ(PlatformTempRootFor(dir.File("missing"), geteuid(), &root, &why), 410u);
  EXPECT_NE(why.find("cannot be created"), std::string::npos) << why;
}

class JobFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // Every test of this fixture starts with a valid private root in a fresh folder.
    ASSERT_EQ(PlatformTempRootFor(dir_.path(), geteuid(), &root_, &why), 0u) << why;
  }
  // A name source that hands out the given names in turn and counts the calls.
  std::function<std::string()> Names(std::vector<std::string> names) {
    // Draws the names in turn and then repeats the last: {"aa","aa","bb"} gives aa, aa, bb, bb;
    // calls_ counts every draw and tests reset it between uses.
    return [this, names] { return names[std::min(calls_++, names.size() - 1)]; };
  }

  testsupport::TempDir dir_;
  std::string root_;
  size_t calls_ = 0;
};

TEST_F(JobFolderTest, TakenNamesAreSkippedAndFoldersArePrivate) {
  std::string folder, why;
  ASSERT_EQ(PlatformCreateJobFolder(root_, Names({"aa"}), 5, &folder, &why), 0u) << why;
  // A job folder is the process id, '-', the drawn name and a trailing '/'.
  EXPECT_EQ(folder, root_ + std::to_string(getpid()) + "-aa/");
  EXPECT_EQ(ModeOf(Bare(folder)) & 0777, 0700u);

  calls_ = 0;
  // aa is taken by the first folder, so the draws go aa, aa, bb: three calls.
  ASSERT_EQ(PlatformCreateJobFolder(root_, Names({"aa", "aa", "bb"}), 5, &folder, &why), 0u);
  EXPECT_EQ(folder, root_ + std::to_string(getpid()) + "-bb/");
  EXPECT_EQ(calls_, 3u);
}

TEST_F(JobFolderTest, TriesAreBounded) {
  std::string folder, why;
  ASSERT_EQ(PlatformCreateJobFolder(root_, Names({"same"}), 5, &folder, &why), 0u);
  calls_ = 0;
  // Each of the 7 draws gives a taken name, so all are spent before failing with 410 and an empty
  // folder.
  EXPECT_EQ(PlatformCreateJobFolder(root_, Names({"same"}), 7, &folder, &why), 410u);
  EXPECT_EQ(calls_, 7u);
  EXPECT_EQ(folder, "");
  EXPECT_NE(why.find("No free name"), std::string::npos) << why;
}

TEST_F(JobFolderTest, NamesThatLeaveTheRootAreRefused) {
  // Empty, dot, dot-dot and names holding '/' are refused on the first draw with no retry, and
  // nothing is made outside the root.
  for (const char* bad : {"", ".", "..", "../escape", "a/b"}) {
    std::string folder, why;
    calls_ = 0;
    EXPECT_EQ(PlatformCreateJobFolder(root_, Names({bad}), 3, &folder, &why), 410u) << bad;
    EXPECT_EQ(calls_, 1u) << bad;
  }
  EXPECT_FALSE(fs::exists(dir_.File("escape")));
}

TEST_F(JobFolderTest, OtherFailuresEndAtOnce) {
  // A name the file system refuses is not cured by drawing again.
  std::string folder, why;
  // A 300-character name exceeds the file system's name length limit; that error ends the loop
  // after one draw although the next name would work.
  EXPECT_EQ(PlatformCreateJobFolder(root_, Names({std::string(300, 'n'), "y"}), 5, &folder, &why),
            410u);
  EXPECT_EQ(calls_, 1u);
  EXPECT_EQ(folder, "");
  EXPECT_NE(why.find("cannot be created"), std::string::npos) << why;
}

using testsupport::EndedProcess;
using testsupport::LiveProcess;

// Only an empty folder of an ended process goes; every other entry, and what links point at,
// stays as it was.
TEST_F(JobFolderTest, EmptyFoldersOfEndedProcessesGoAndNothingElse) {
  const LiveProcess live;
  const pid_t ended = EndedProcess();
  const auto of = [](pid_t pid, const char* drawn) { return PlatformJobFolderName(pid, drawn); };
  const std::string outside = dir_.File("outside");
  fs::create_directory(outside);
  struct Case {
    std::string name;
    enum { kEmpty, kHolding, kLink, kFile } kind;
    bool goes;
  };
  // Only the first case goes. A folder holding a file, a folder of a live process or of this one,
  // a link, a plain file, a name with no pid and a pid-named entry whose drawn part is not a drawn
  // name all stay.
  const Case cases[] = {
      {of(ended, "0a1b2c3d"), Case::kEmpty, true},
      {of(ended, "0a1b2c3e"), Case::kHolding, false},  // a held fragment a report named
      {of(live.pid(), "0a1b2c3f"), Case::kEmpty, false},
      {of(getpid(), "0a1b2c40"), Case::kEmpty, false},
      {of(ended, "0a1b2c41"), Case::kLink, false},
      {of(ended, "0a1b2c42"), Case::kFile, false},
      {"0a1b2c43", Case::kEmpty, false},                      // no owner in the name
      {std::to_string(ended) + "-notes", Case::kEmpty, false},  // not a name jobs draw
  };
  for (const Case& c : cases) {
    const std::string path = root_ + c.name;
    switch (c.kind) {
      case Case::kEmpty: fs::create_directory(path); break;
      case Case::kHolding:
        fs::create_directory(path);
        testsupport::WriteFile(path + "/held.pdf", "the only copy");
        break;
      case Case::kLink: fs::create_directory_symlink(outside, path); break;
      case Case::kFile: testsupport::WriteFile(path, "x"); break;
    }
  }
  EXPECT_EQ(PlatformRemoveEndedJobFolders(root_), 1);
  for (const Case& c : cases) {
    // symlink_status counts a link as present without following it.
    EXPECT_EQ(fs::exists(fs::symlink_status(root_ + c.name)), !c.goes) << c.name;
  }
  EXPECT_EQ(testsupport::ReadFile(root_ + of(ended, "0a1b2c3e") + "/held.pdf"), "the only copy");
  EXPECT_TRUE(fs::is_directory(outside));
  // A second pass finds nothing left.
  EXPECT_EQ(PlatformRemoveEndedJobFolders(root_), 0);
}

// With the files a run leaves: an ended process's folder goes with the regular files of that
// form in it; nothing is followed through a link, and whatever else a folder holds keeps it.
TEST_F(JobFolderTest, FoldersOfEndedProcessesGoWithTheFilesTheyLeft) {
  const LiveProcess live;
  const pid_t ended = EndedProcess();
  const auto of = [](pid_t pid, const char* drawn) { return PlatformJobFolderName(pid, drawn); };
  // Names beginning with 'h' count as left by a run and may be removed.
  const auto leftOver = [](const char* name) { return name[0] == 'h'; };
  const std::string outside = dir_.File("outside");
  fs::create_directory(outside);
  testsupport::WriteFile(outside + "/h-outside.pdf", "not ours");
  struct Case {
    std::string name;
    std::vector<std::string> files;  // regular files in the folder
    enum { kNone, kLink, kSubfolder } extra;
    bool goes;
    std::vector<std::string> left;  // what stays in a folder that stays
  };
  // A folder goes only if everything in it is a regular file the predicate accepts. The two ended
  // folders with nothing or only h files go. kept-0.pdf keeps its folder although h-0.pdf beside
  // it is removed, and an h link or h subfolder keeps its folder too.
  const Case cases[] = {
      {of(ended, "0a1b2c3d"), {}, Case::kNone, true, {}},
      {of(ended, "0a1b2c3e"), {"h-0.pdf", "h-1.pdf"}, Case::kNone, true, {}},
      {of(ended, "0a1b2c3f"), {"h-0.pdf", "kept-0.pdf"}, Case::kNone, false, {"kept-0.pdf"}},
      {of(ended, "0a1b2c40"), {"h-0.pdf"}, Case::kLink, false, {"h-link"}},
      {of(ended, "0a1b2c41"), {"h-0.pdf"}, Case::kSubfolder, false, {"h-sub"}},
      {of(live.pid(), "0a1b2c42"), {"h-0.pdf"}, Case::kNone, false, {"h-0.pdf"}},
      {of(getpid(), "0a1b2c43"), {"h-0.pdf"}, Case::kNone, false, {"h-0.pdf"}},
      {"0a1b2c44", {"h-0.pdf"}, Case::kNone, false, {"h-0.pdf"}},  // not a job folder's name
  };
  for (const Case& c : cases) {
    const std::string path = root_ + c.name;
    fs::create_directory(path);
    for (const std::string& file : c.files) testsupport::WriteFile(path + "/" + file, "held");
    if (c.extra == Case::kLink) fs::create_symlink(outside + "/h-outside.pdf", path + "/h-link");
    if (c.extra == Case::kSubfolder) {
      fs::create_directory(path + "/h-sub");
      testsupport::WriteFile(path + "/h-sub/h-2.pdf", "deeper");
    }
  }
  // A job folder's name that is a link to a folder elsewhere is not looked into.
  const std::string linked = root_ + of(ended, "0a1b2c45");
  fs::create_directory_symlink(outside, linked);

  // Two folders go; the link bearing a job folder name is neither entered nor removed.
  EXPECT_EQ(PlatformRemoveEndedJobFolders(root_, leftOver), 2);
  for (const Case& c : cases) {
    const std::string path = root_ + c.name;
    EXPECT_EQ(fs::exists(path), !c.goes) << c.name;
    if (c.goes) continue;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(path)) {
      left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left) << c.name;
  }
  EXPECT_TRUE(fs::is_symlink(linked));
  EXPECT_EQ(testsupport::ReadFile(outside + "/h-outside.pdf"), "not ours");
  // The subfolder's contents and the link's target are untouched.
  EXPECT_EQ(testsupport::ReadFile(root_ + of(ended, "0a1b2c41") + "/h-sub/h-2.pdf"), "deeper");
}

// Files an ended process left in a folder go: only names that read as its own, only regular
// files; a link (and what it leads to), a folder, and the files of this process or of a live
// one stay.
TEST_F(JobFolderTest, FilesOfEndedProcessesGoAndNothingElse) {
  const LiveProcess live;
  const pid_t ended = EndedProcess();
  const std::string folder = dir_.File("beside");
  const std::string outside = dir_.File("outside.txt");
  fs::create_directory(folder);
  testsupport::WriteFile(outside, "kept");
  const auto of = [](pid_t pid) { return "left-" + std::to_string(pid); };
  // Maps a name to the pid it belongs to, or 0 for names not starting with 'left-', which are
  // never removed.
  const auto ownerOf = [](const char* name) -> pid_t {
    const std::string text = name;
    if (text.rfind("left-", 0) != 0) return 0;
    return static_cast<pid_t>(std::stol(text.substr(5)));
  };
  struct Case {
    std::string name;
    bool goes;
  };
  const Case cases[] = {
      {of(ended), true},
      {of(live.pid()), false},
      {of(getpid()), false},
      {"other-" + std::to_string(ended), false},
  };
  for (const Case& c : cases) testsupport::WriteFile(folder + "/" + c.name, "partial");
  const pid_t ended2 = EndedProcess();
  // A link and a folder named for other ended processes must survive: only regular files go.
  fs::create_symlink(outside, folder + "/" + of(ended2));
  const pid_t ended3 = EndedProcess();
  fs::create_directory(folder + "/" + of(ended3));
  EXPECT_EQ(PlatformRemoveEndedProcessFiles(folder, ownerOf), 1);
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(folder + "/" + c.name), !c.goes) << c.name;
  }
  EXPECT_TRUE(fs::is_symlink(folder + "/" + of(ended2)));
  EXPECT_TRUE(fs::is_directory(folder + "/" + of(ended3)));
  EXPECT_EQ(testsupport::ReadFile(outside), "kept");
  // Repeating finds nothing, and a missing folder gives 0 rather than an error.
  EXPECT_EQ(PlatformRemoveEndedProcessFiles(folder, ownerOf), 0);
  EXPECT_EQ(PlatformRemoveEndedProcessFiles(dir_.File("missing"), ownerOf), 0);
}

// A root the checks refuse is not looked into.
TEST_F(JobFolderTest, ARefusedRootIsLeftAlone) {
  const std::string stale = root_ + PlatformJobFolderName(EndedProcess(), "0a1b2c3d");
  fs::create_directory(stale);
  // Group read and search make the root fail the checks, so cleanup must not enter it.
  fs::permissions(Bare(root_), fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::add);
  EXPECT_EQ(PlatformRemoveEndedJobFolders(root_), 0);
  EXPECT_TRUE(fs::is_directory(stale));
}

}  // namespace temp_root_test
