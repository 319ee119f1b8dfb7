#include "engine/job/split_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/job/job_temp_folder.h"
#include "tests/engine/job/job_fixture.h"

namespace fs = std::filesystem;

namespace split_job_test {

using jobtest::JobTest;

// This process's id, a dash, then eight lower-case hexadecimal digits.
bool IsJobFolderName(const std::string& folder, const std::string& root) {
  const std::string owner = root + std::to_string(getpid()) + "-";
  if (folder.size() != owner.size() + 9 || folder.compare(0, owner.size(), owner) != 0) {
    return false;
  }
  if (folder.back() != '/') return false;
  for (size_t i = owner.size(); i + 1 < folder.size(); ++i) {
    const char c = folder[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string Mine(const std::string& drawn) { return PlatformJobFolderName(getpid(), drawn); }

bool FieldIsEmpty(const char* text) { return text[0] == '\0'; }

TEST_F(JobTest, CreatedJobsAreZeroedRegisteredAndOwnAPrivateFolder) {
  SplitJob* split = SplitJobCreate();
  SplitJob* watch = SplitJobCreateWatch();
  ASSERT_NE(split, nullptr);
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(split->kind, JobKindSplit);
  EXPECT_EQ(watch->kind, JobKindWatch);
  EXPECT_EQ(TableJobs(), (std::vector<SplitJob*>{split, watch}));
  EXPECT_TRUE(boxes_.empty());

  for (SplitJob* job : {split, watch}) {
    EXPECT_EQ(job->finished.load(), 0);
    EXPECT_EQ(job->cancel.load(), 0);
    EXPECT_EQ(job->paused.load(), 0);
    EXPECT_EQ(job->dialog.load(), nullptr);
    EXPECT_EQ(job->resultCode.load(), 0u);
    EXPECT_EQ(job->thread, nullptr);
    EXPECT_EQ(job->statusItem, 0);
    EXPECT_EQ(job->namingType, 0u);
    EXPECT_EQ(job->settings.placement, 0);
    EXPECT_TRUE(FieldIsEmpty(job->settings.inputFolder));
    EXPECT_TRUE(FieldIsEmpty(job->inputPath));
    EXPECT_TRUE(FieldIsEmpty(job->outputPath));
    const std::string folder = job->tempFolder;
    EXPECT_TRUE(IsJobFolderName(folder, Root())) << folder;
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  EXPECT_NE(std::string(split->tempFolder), std::string(watch->tempFolder));
}

TEST_F(JobTest, JobsOfOneSecondGetDistinctFoldersThatGoWhenTheyEndEmpty) {
  std::set<std::string> folders;
  for (int i = 0; i < 64; ++i) {
    SplitJob* job = SplitJobCreate();
    ASSERT_NE(job, nullptr);
    folders.insert(job->tempFolder);
  }
  EXPECT_EQ(folders.size(), 64u);
  // One job ends with a fragment it could not deliver still in its folder.
  const std::string kept = *folders.begin() + "0-kept.pdf";
  testsupport::WriteFile(kept, "the only copy");
  FinishAllAndReap();
  EXPECT_EQ(SplitJobTableCount(), 0);
  for (const std::string& folder : folders) {
    EXPECT_EQ(fs::exists(folder), folder == *folders.begin()) << folder;
  }
  EXPECT_EQ(testsupport::ReadFile(kept), "the only copy");
  // Nothing is left in the per-user root but that one folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(Root()), fs::directory_iterator()), 1);
}

TEST_F(JobTest, SameSecondDrawsTheSameNamesAndTakesTheNextFreeOne) {
  constexpr time_t kSecond = 1700000000;
  JobFolderNames a(kSecond), b(kSecond), other(kSecond + 1);
  const std::string first = a.Next();
  const std::string second = a.Next();
  EXPECT_EQ(b.Next(), first);
  EXPECT_NE(other.Next(), first);
  EXPECT_NE(second, first);

  // Four draws, the low byte of each, the last drawn printed first.
  std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(kSecond));
  unsigned draws[4];
  for (unsigned& d : draws) d = generator() & 0xFF;
  char expected[9];
  std::snprintf(expected, sizeof expected, "%02x%02x%02x%02x", draws[3], draws[2], draws[1],
                draws[0]);
  EXPECT_EQ(first, expected);

  char folder1[kSplitJobTextSize], folder2[kSplitJobTextSize];
  ASSERT_EQ(SplitJobMakeTempFolder(kSecond, kJobFolderTries, folder1, sizeof folder1), 0u);
  ASSERT_EQ(SplitJobMakeTempFolder(kSecond, kJobFolderTries, folder2, sizeof folder2), 0u);
  EXPECT_EQ(std::string(folder1), Root() + Mine(first) + "/");
  EXPECT_EQ(std::string(folder2), Root() + Mine(second) + "/");
}

// A job folder that cannot be made is the file that failed: the program's last line names the
// temporary folder, never the input the job was for.
void ExpectTheTemporaryFolderFailed() {
  EXPECT_EQ(GetFirstErrorFile().rfind("temporary folder: ", 0), 0u) << GetFirstErrorFile();
  EXPECT_FALSE(GetFirstErrorReason().empty());
  gFirstErrorCode.store(0);
}

TEST_F(JobTest, FolderCreationGivesUpAfterItsTriesAndReports) {
  constexpr time_t kSecond = 1600000000;
  JobFolderNames names(kSecond);
  std::string root, why;
  ASSERT_EQ(PlatformTempRoot(&root, &why), 0u) << why;
  for (int i = 0; i < 3; ++i) fs::create_directory(Root() + Mine(names.Next()));
  const std::string fourth = names.Next();

  SilentModeScope silent(1);
  StatusLogCapture log;
  char folder[kSplitJobTextSize] = "stale";
  gFirstErrorCode.store(0);
  EXPECT_EQ(SplitJobMakeTempFolder(kSecond, 3, folder, sizeof folder), 410u);
  EXPECT_STREQ(folder, "");
  EXPECT_NE(log.Content().find("(410)"), std::string::npos) << log.Content();
  EXPECT_NE(log.Content().find("No free name"), std::string::npos) << log.Content();
  ExpectTheTemporaryFolderFailed();

  ASSERT_EQ(SplitJobMakeTempFolder(kSecond, 4, folder, sizeof folder), 0u);
  EXPECT_EQ(std::string(folder), Root() + Mine(fourth) + "/");
}

TEST_F(JobTest, UnsafeRootMakesNoJob) {
  // Someone else planted a link where this user's root belongs.
  const std::string root = Root();
  const std::string bare = root.substr(0, root.size() - 1);
  const std::string elsewhere = temp_.File("elsewhere");
  fs::create_directory(elsewhere);
  fs::permissions(elsewhere, fs::perms::owner_all);
  fs::create_directory_symlink(elsewhere, bare);

  SilentModeScope silent(1);
  StatusLogCapture log;
  gFirstErrorCode.store(0);
  EXPECT_EQ(SplitJobCreate(), nullptr);
  ExpectTheTemporaryFolderFailed();
  EXPECT_EQ(SplitJobCreateWatch(), nullptr);
  EXPECT_EQ(SplitJobTableCount(), 0);
  EXPECT_TRUE(fs::is_empty(elsewhere));
  EXPECT_NE(log.Content().find("(411)"), std::string::npos) << log.Content();
  EXPECT_NE(log.Content().find("is a symbolic link"), std::string::npos) << log.Content();
}

TEST_F(JobTest, TemporaryPathTooLongForTheFieldMakesNoJob) {
  // A TMPDIR so deep that root plus job name cannot fit the 260-byte field.
  std::string deep = temp_.File("tmp");
  while (deep.size() < kSplitJobTextSize) deep += "/" + std::string(60, 'd');
  fs::create_directories(deep);
  jobtest::EnvScope tmpdir("TMPDIR", deep);

  SilentModeScope silent(1);
  StatusLogCapture log;
  gFirstErrorCode.store(0);
  EXPECT_EQ(SplitJobCreate(), nullptr);
  EXPECT_NE(log.Content().find("(404)"), std::string::npos) << log.Content();
  ExpectTheTemporaryFolderFailed();
}

TEST_F(JobTest, FreeIgnoresNullAndTakesARegisteredJobOutOfTheTable) {
  SplitJobFree(nullptr);
  SplitJob* a = SplitJobCreate();
  SplitJob* b = SplitJobCreate();
  SplitJob* c = SplitJobCreate();
  ASSERT_TRUE(a && b && c);
  const std::string folder = b->tempFolder;
  SplitJobFree(b);
  EXPECT_EQ(TableJobs(), (std::vector<SplitJob*>{a, c}));
  EXPECT_TRUE(fs::is_directory(folder));  // the folder is not the record's to remove
}

TEST_F(JobTest, BatchModeIsStoredAndReturned) {
  EXPECT_EQ(SplitJobGetBatchMode(), 0);
  EXPECT_EQ(SplitJobSetBatchMode(1), 1);
  EXPECT_EQ(SplitJobGetBatchMode(), 1);
  EXPECT_EQ(SplitJobSetBatchMode(0), 0);
  EXPECT_EQ(SplitJobGetBatchMode(), 0);
  EXPECT_EQ(gAppIsReadyToDie.load(), 0);
}

// Workers poll pause and cancel set by the main thread and mark themselves finished as their
// last act, while the main thread keeps sweeping: no record is freed under a running worker.
TEST_F(JobTest, FlagsCrossThreadsAndFinishedJobsAreSweptWhileOthersRun) {
  constexpr int kWorkers = 16;
  std::atomic<int> sawPause{0};
  std::atomic<int> sawCancel{0};
  std::vector<SplitJob*> jobs;
  for (int i = 0; i < kWorkers; ++i) {
    SplitJob* job = SplitJobCreate();
    ASSERT_NE(job, nullptr);
    job->paused.store(1);
    jobs.push_back(job);
  }
  std::vector<std::thread> workers;
  for (int i = 0; i < kWorkers; ++i) {
    workers.emplace_back([job = jobs[i], i, &sawPause, &sawCancel] {
      bool paused = false;
      while (job->cancel.load() == 0) {
        if (!paused && job->paused.load() != 0) {
          paused = true;
          ++sawPause;
        }
        job->pagesDone += 1;
        std::this_thread::yield();
      }
      ++sawCancel;
      job->resultCode.store(static_cast<ErrorNumber>(i));
      job->dialog.store(nullptr);
      SplitJobMarkFinished(job);  // nothing below touches the job
    });
  }
  while (sawPause.load() < kWorkers) std::this_thread::yield();
  for (int i = 0; i < kWorkers; ++i) {
    jobs[i]->paused.store(0);
    jobs[i]->cancel.store(1);
    SplitJobTableReap();  // sweeps race with workers that are still finishing
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (SplitJobTableCount() > 0 && std::chrono::steady_clock::now() < deadline) {
    SplitJobTableReap();
    std::this_thread::yield();
  }
  for (std::thread& worker : workers) worker.join();
  EXPECT_EQ(SplitJobTableCount(), 0);
  EXPECT_EQ(sawPause.load(), kWorkers);
  EXPECT_EQ(sawCancel.load(), kWorkers);
}

// A run killed while its jobs ran (a second Ctrl+C) left its empty folders; the next run's first
// job removes them, but keeps a folder that still holds something and the folders of processes
// that live.
TEST_F(JobTest, TheFirstJobRemovesTheEmptyFoldersOfEndedRuns) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  int status = 0;
  waitpid(ended, &status, 0);
  std::string root, why;
  ASSERT_EQ(PlatformTempRoot(&root, &why), 0u) << why;
  const std::string stale = root + PlatformJobFolderName(ended, "0badf00d");
  const std::string holding = root + PlatformJobFolderName(ended, "0badf00e");
  const std::string living = root + PlatformJobFolderName(getppid(), "0badf00f");
  for (const std::string& folder : {stale, holding, living}) fs::create_directory(folder);
  testsupport::WriteFile(holding + "/held.pdf", "the only copy");

  SplitJob* job = SplitJobCreate();
  ASSERT_NE(job, nullptr);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_EQ(testsupport::ReadFile(holding + "/held.pdf"), "the only copy");
  EXPECT_TRUE(fs::is_directory(living));
  EXPECT_TRUE(fs::is_directory(job->tempFolder));
}

}  // namespace split_job_test
