// What killed runs left beside their fragments goes with the first fragment of the process
// into that folder, and only that.
#include "engine/fragment/fragment_sweep.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/text/utf8.h"
#include "tests/support/fixtures.h"
#include "tests/support/processes.h"

namespace fragment_sweep_test {

namespace fs = std::filesystem;

std::string TempName(pid_t pid, int serial) {
  return ".quorvex-" + std::to_string(pid) + "-" + std::to_string(serial) + ".tmp";
}

TEST(FragmentSweep, TheFirstFragmentIntoAFolderTakesWhatEndedProcessesLeft) {
  testsupport::TempDir dir;
  const std::string out = dir.File("out");
  fs::create_directories(out);
  const testsupport::LiveProcess live;
  const pid_t ended = testsupport::EndedProcess();
  struct Case {
    std::string name;
    bool goes;
  };
  const Case cases[] = {
      {TempName(ended, 1), true},
      {TempName(ended, 2), true},
      {TempName(live.pid(), 1), false},
      {TempName(getpid(), 1), false},             // a fragment this process is writing
      {".quorvex-" + std::to_string(ended) + "-01.tmp", false},  // not a name it writes
      {".quorvex-move-" + std::to_string(ended) + "-0", false},
      {"kept.pdf", false},
  };
  for (const Case& c : cases) testsupport::WriteFile(out + "/" + c.name, "partial");
  const std::string elsewhere = dir.File("elsewhere.pdf");
  testsupport::WriteFile(elsewhere, "not ours");
  fs::create_symlink(elsewhere, out + "/" + TempName(ended, 3));

  FragmentSweepFolderOnce((out + "/fragment.pdf").c_str(), 0);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(out + "/" + c.name), !c.goes) << c.name;
  EXPECT_TRUE(fs::is_symlink(out + "/" + TempName(ended, 3)));
  EXPECT_EQ(testsupport::ReadFile(elsewhere), "not ours");

  // Once per folder: later fragments there, by any path that leads to it, do not look again.
  testsupport::WriteFile(out + "/" + TempName(ended, 4), "partial");
  fs::create_directory_symlink(out, dir.File("link"));
  FragmentSweepFolderOnce((out + "/second.pdf").c_str(), 0);
  FragmentSweepFolderOnce(PlatformUtf8ToUtf16(dir.File("link") + "\\third.pdf").c_str(), 1);
  EXPECT_TRUE(fs::exists(out + "/" + TempName(ended, 4)));

  // Another folder is swept on its own first fragment, also named in UTF-16.
  const std::string other = dir.File("other");
  fs::create_directories(other);
  testsupport::WriteFile(other + "/" + TempName(ended, 5), "partial");
  FragmentSweepFolderOnce(PlatformUtf8ToUtf16(other + "/x.pdf").c_str(), 1);
  EXPECT_FALSE(fs::exists(other + "/" + TempName(ended, 5)));
}

TEST(FragmentSweep, AFolderThatDoesNotExistIsPassedOver) {
  testsupport::TempDir dir;
  FragmentSweepFolderOnce((dir.File("missing") + "/x.pdf").c_str(), 0);
  FragmentSweepFolderOnce(nullptr, 0);
  EXPECT_FALSE(fs::exists(dir.File("missing")));
}

}  // namespace fragment_sweep_test
