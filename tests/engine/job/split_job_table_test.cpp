/*
 * Tests the job table. SplitJobCreate and SplitJobCreateWatch register each new job,
 * SplitJobMarkFinished flags it, and SplitJobTableReap frees the finished jobs and closes the gaps
 * while keeping the survivors in order. Once the table is full, a split is still created but left
 * outside it with a warning, and watched folders are refused. Warnings go to the fixture's
 * scripted message box, or only to the status log in silent mode. The fixture's TearDown finishes
 * and reaps every job, then checks that no memory blocks leaked.
 */
#include "engine/job/split_job_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/job/job_fixture.h"

namespace split_job_table_test {

using jobtest::JobTest;

// Passed as the owner and then compared with the owner each recorded message box got.
const UIWindow kOwner = reinterpret_cast<UIWindow>(0x5150);

TEST_F(JobTest, SweepFreesFinishedJobsAndKeepsTheOthersInOrder) {
  struct Case {
    const char* name;
    std::vector<int> finished;  // slots of six jobs marked finished before the sweep
  };
  // Finished slots at the start, at both ends, in adjacent runs, alternating and everywhere, so
  // the compaction must close gaps of every shape without reordering the jobs that are kept.
  const Case cases[] = {
      {"none", {}},
      {"adjacent pair", {1, 2}},
      {"three adjacent at the start", {0, 1, 2}},
      {"first and last", {0, 5}},
      {"every other one", {1, 3, 5}},
      {"all", {0, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SplitJob*> jobs;
    for (int i = 0; i < 6; ++i) jobs.push_back(SplitJobCreate());
    ASSERT_EQ(TableJobs(), jobs);
    std::vector<SplitJob*> expected;
    for (int i = 0; i < 6; ++i) {
      bool done = false;
      for (int f : c.finished) done = done || f == i;
      if (done) {
        SplitJobMarkFinished(jobs[i]);
      } else {
        expected.push_back(jobs[i]);
      }
    }
    SplitJobTableReap();
    EXPECT_EQ(TableJobs(), expected);
    EXPECT_EQ(SplitJobTableCount(), static_cast<int32_t>(expected.size()));
    // Index checks on both sides: one past the end and -1 both give nullptr rather than a stale
    // slot.
    EXPECT_EQ(SplitJobTableGet(SplitJobTableCount()), nullptr);
    EXPECT_EQ(SplitJobTableGet(-1), nullptr);
    // Empties the table so the next case's six new jobs are again the whole table, which the
    // ASSERT on TableJobs needs.
    FinishAllAndReap();
  }
}

// Adding sweeps first, so `done` is freed before `running` is checked. `running` is already
// registered, so the add returns 1 without a second entry, and nullptr returns 0 without a warning
// box.
TEST_F(JobTest, AddingSweepsFirstAndNeverHoldsAJobTwice) {
  SplitJob* done = SplitJobCreate();
  SplitJob* running = SplitJobCreate();
  SplitJobMarkFinished(done);
  EXPECT_EQ(SplitJobTableAdd(kOwner, running), 1);  // already there: not added again
  EXPECT_EQ(TableJobs(), (std::vector<SplitJob*>{running}));
  EXPECT_EQ(SplitJobTableAdd(kOwner, nullptr), 0);
  EXPECT_EQ(SplitJobTableCount(), 1);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(JobTest, FullTableWarnsForSplitsAndRefusesWatchedFolders) {
  std::vector<SplitJob*> jobs;
  // Alternating split and watch jobs fill all 1000 slots; no warning is shown while there is room.
  for (int i = 0; i < 1000; ++i) {
    SplitJob* job = i % 2 == 0 ? SplitJobCreate() : SplitJobCreateWatch();
    ASSERT_NE(job, nullptr) << i;
    jobs.push_back(job);
  }
  EXPECT_EQ(SplitJobTableCount(), 1000);
  EXPECT_TRUE(boxes_.empty());

  // A split past the limit is warned about and still made, outside the table.
  SplitJob* extra = SplitJobCreate();
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(SplitJobTableCount(), 1000);
  EXPECT_EQ(TableJobs(), jobs);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].text, "Cannot start any more splitting until other splitting is finished.");
  EXPECT_EQ(boxes_[0].caption, "Warning");
  EXPECT_EQ(boxes_[0].owner, nullptr);

  // An add that finds no finished job to sweep refuses the job and warns again, this time with the
  // given owner.
  EXPECT_EQ(SplitJobTableAdd(kOwner, extra), 0);
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[1].text, boxes_[0].text);
  EXPECT_EQ(boxes_[1].owner, kOwner);

  EXPECT_EQ(WatchedFolderCanAdd(nullptr, kOwner), 0);
  ASSERT_EQ(boxes_.size(), 3u);
  EXPECT_EQ(boxes_[2].text,
            "Cannot make any more watched folders until other watched folders are closed.");
  EXPECT_EQ(boxes_[2].caption, "Warning");
  EXPECT_EQ(boxes_[2].owner, kOwner);
  EXPECT_EQ(SplitJobTableCount(), 1000);

  // One finished job frees one slot at the next sweep.
  SplitJobMarkFinished(jobs[500]);
  EXPECT_EQ(WatchedFolderCanAdd(nullptr, kOwner), 1);
  EXPECT_EQ(SplitJobTableCount(), 999);
  EXPECT_EQ(SplitJobTableGet(500), jobs[501]);
  EXPECT_EQ(SplitJobTableAdd(nullptr, extra), 1);
  EXPECT_EQ(SplitJobTableGet(999), extra);
  EXPECT_EQ(boxes_.size(), 3u);
}

TEST_F(JobTest, AJobLeftOutOfAFullTableIsStillWaitedForAndFreedOnceFinished) {
  SilentModeScope silent(1);
  StatusLogCapture log;
  std::vector<SplitJob*> jobs;
  for (int i = 0; i < kSplitJobTableSize; ++i) jobs.push_back(SplitJobCreate());
  SplitJob* extra = SplitJobCreate();
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(SplitJobTableCount(), kSplitJobTableSize);
  // Not counted by the table, but among the jobs a front end waits for.
  EXPECT_EQ(SplitJobAllCount(), kSplitJobTableSize + 1);
  EXPECT_EQ(SplitJobAllGet(kSplitJobTableSize), extra);
  EXPECT_EQ(SplitJobAllGet(kSplitJobTableSize + 1), nullptr);
  SplitJobTableReap();
  EXPECT_EQ(SplitJobAllCount(), kSplitJobTableSize + 1);  // still running
  SplitJobMarkFinished(extra);
  SplitJobTableReap();
  EXPECT_EQ(SplitJobAllCount(), kSplitJobTableSize);  // freed (TearDown counts the blocks)
  EXPECT_EQ(TableJobs(), jobs);
}

// In silent mode neither warning opens a box; each warning goes to the log between a leading and a
// trailing CRLF, in the order they were raised.
TEST_F(JobTest, SilentFullTableOnlyLogsTheWarning) {
  SilentModeScope silent(1);
  StatusLogCapture log;
  for (int i = 0; i < 1000; ++i) ASSERT_NE(SplitJobCreate(), nullptr);
  SplitJob* extra = SplitJobCreate();
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(WatchedFolderCanAdd(nullptr, nullptr), 0);
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(log.Content(),
            "\r\nCannot start any more splitting until other splitting is finished.\r\n"
            "\r\nCannot make any more watched folders until other watched folders are "
            "closed.\r\n");
  // extra was never registered, so no reap frees it; without this call, TearDown's block count
  // would differ.
  SplitJobFree(extra);  // an unregistered job is its owner's to free
}

}  // namespace split_job_table_test
