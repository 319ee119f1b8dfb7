// Many short splits at once, some failing early, some failing late, some stopped, while the
// table is swept as fast as it can be: a job is freed only after its thread has ended, so once
// every job is gone no job thread runs on, and no job folder is left behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/split/bookmarks.h"
#include "engine/split/split_pages.h"
#include "platform/sys/temp_root.h"
#include "platform/sys/thread.h"
#include "tests/engine/worker/worker_fixture.h"
#include "tests/support/fixtures.h"

namespace job_end_stress_test {

namespace fs = std::filesystem;
using workertest::WorkerTest;

enum class Kind { kPages, kBookmarksUpdate, kMissingInput, kBlockedOutput, kStopped };

struct Started {
  Kind kind;
  std::string out;
};

class JobEndStressTest : public WorkerTest {
 protected:
  // Starts one split of the kind; out is its own output folder.
  ErrorNumber Start(Kind kind, const std::string& out) {
    const std::string input = testsupport::CorpusPath("outlines-4-pages.pdf");
    switch (kind) {
      case Kind::kPages:
        return SplitIntoPagesStart(nullptr, nullptr, (out + "/p").c_str(), input.c_str(), 0, 0,
                                   1, 1, 0, 0);
      case Kind::kBookmarksUpdate:
      case Kind::kStopped:
        return SplitByBookmarkStart(nullptr, nullptr, input.c_str(), (out + "/").c_str(), 1, 9,
                                    1, 0, 1);
      case Kind::kMissingInput:
        return SplitIntoPagesStart(nullptr, nullptr, (out + "/p").c_str(),
                                   (out + "/missing.pdf").c_str(), 0, 0, 1, 1, 0, 0);
      case Kind::kBlockedOutput:
        // A file where the fragments' folder should be: every fragment fails.
        testsupport::WriteFile(out + "/blocker", "not a folder");
        return SplitIntoPagesStart(nullptr, nullptr, (out + "/blocker/p").c_str(),
                                   input.c_str(), 0, 0, 1, 1, 0, 0);
    }
    return 0;
  }

  // Sweeps as often as it can while serving this thread, until no job is left.
  static bool SweepUntilNoJobs() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (SplitJobAllCount() > 0) {
      SplitJobTableReap();
      UIMessage message;
      while (UIPeekMessage(&message) != 0) UIDispatchMessage(message);
      if (std::chrono::steady_clock::now() > deadline) return false;
    }
    return true;
  }
};

TEST_F(JobEndStressTest, NoJobThreadOutlivesItsRecordAndNoJobFolderStays) {
  testsupport::SilentModeScope silent(1);
  constexpr Kind kKinds[] = {Kind::kPages, Kind::kBookmarksUpdate, Kind::kMissingInput,
                             Kind::kBlockedOutput, Kind::kStopped};
  constexpr int kWaves = 6;
  constexpr int kJobsPerWave = 10;
  const int32_t threadsBefore = PlatformThreadsRunning();
  std::vector<Started> started;
  for (int wave = 0; wave < kWaves; ++wave) {
    for (int i = 0; i < kJobsPerWave; ++i) {
      const Kind kind = kKinds[(wave + i) % 5];
      const std::string out = temp_.File("out" + std::to_string(started.size()));
      fs::create_directories(out);
      ASSERT_EQ(Start(kind, out), 0u);
      if (kind == Kind::kStopped && SplitJobAllCount() > 0) {
        SplitJobAllGet(SplitJobAllCount() - 1)->cancel.store(1);
      }
      started.push_back({kind, out});
    }
    ASSERT_TRUE(SweepUntilNoJobs()) << "wave " << wave;
    // Every record is gone, so every job thread has ended: none runs on past its job.
    EXPECT_EQ(PlatformThreadsRunning(), threadsBefore) << "wave " << wave;
  }

  for (const Started& job : started) {
    if (job.kind == Kind::kPages) {
      for (int page = 1; page <= 4; ++page) {
        EXPECT_TRUE(testsupport::FileExists(job.out + "/p" + std::to_string(page) + ".pdf"))
            << job.out << " page " << page;
      }
    }
    if (job.kind == Kind::kBookmarksUpdate) {
      EXPECT_FALSE(fs::is_empty(job.out)) << job.out;
    }
    if (job.kind == Kind::kBlockedOutput) {
      EXPECT_EQ(std::distance(fs::directory_iterator(job.out), fs::directory_iterator()), 1);
    }
  }
  // Each job removed its emptied folder as it ended.
  const std::string root = PlatformTempRootPath(temp_.File("tmp"), geteuid());
  ASSERT_TRUE(fs::is_directory(root));
  EXPECT_TRUE(fs::is_empty(root));
}

}  // namespace job_end_stress_test
