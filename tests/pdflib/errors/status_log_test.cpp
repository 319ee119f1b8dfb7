/*
 * Exercises the process-wide status log, which holds one open file at a time. Opening appends to
 * an existing file, and opening again moves output to the new path. Writes made while no log is
 * open return 0 and go nowhere. Open and write failures return 403, and a failed write is recorded
 * as the first error, with the log's path and the system's reason.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>
#include <thread>
#include <vector>

#include "tests/pdflib/errors/status_log_capture.h"

namespace status_log_test {

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(StatusLogTest, CreatesAMissingFile) {
  TempDir dir;
  const std::string path = dir.File("new.log");
  ASSERT_EQ(OpenStatusLog(path.c_str()), 0u);
  EXPECT_EQ(WriteStatusLog("first\r\n"), 0u);
  EXPECT_EQ(CloseStatusLog(), 0u);
  // The text is stored exactly as given: no line ending is added or translated.
  EXPECT_EQ(ReadFile(path), "first\r\n");
}

TEST(StatusLogTest, AppendsToAnExistingFile) {
  TempDir dir;
  const std::string path = dir.File("old.log");
  // The prefilled line stands for an earlier run, so each open must append rather than truncate,
  // as the three-part result shows.
  WriteFile(path, "old run\r\n");
  ASSERT_EQ(OpenStatusLog(path.c_str()), 0u);
  WriteStatusLog("new run\r\n");
  CloseStatusLog();
  ASSERT_EQ(OpenStatusLog(path.c_str()), 0u);
  WriteStatusLog("third run\r\n");
  CloseStatusLog();
  EXPECT_EQ(ReadFile(path), "old run\r\nnew run\r\nthird run\r\n");
}

TEST(StatusLogTest, WritesAfterCloseAreDropped) {
  TempDir dir;
  const std::string path = dir.File("s.log");
  ASSERT_EQ(OpenStatusLog(path.c_str()), 0u);
  CloseStatusLog();
  // Returns 0 although nothing is stored: a closed log drops text without reporting it.
  EXPECT_EQ(WriteStatusLog("late"), 0u);
  EXPECT_EQ(ReadFile(path), "");
}

TEST(StatusLogTest, OpeningAgainSwitchesToTheNewFile) {
  TempDir dir;
  ASSERT_EQ(OpenStatusLog(dir.File("a.log").c_str()), 0u);
  WriteStatusLog("a");
  // There is no close between the opens, so the second open must end the first file's use, leaving
  // 'a' in a.log and only 'b' in b.log.
  ASSERT_EQ(OpenStatusLog(dir.File("b.log").c_str()), 0u);
  WriteStatusLog("b");
  CloseStatusLog();
  EXPECT_EQ(ReadFile(dir.File("a.log")), "a");
  EXPECT_EQ(ReadFile(dir.File("b.log")), "b");
}

TEST(StatusLogTest, UnopenableFileLeavesTheLogClosed) {
  SilentModeScope silent(1);
  TempDir dir;
  // Both a missing parent folder and a folder path fail with 403, and the log stays closed for the
  // write below.
  EXPECT_EQ(OpenStatusLog(dir.File("missing/dir/s.log").c_str()), 403u);
  EXPECT_EQ(OpenStatusLog(dir.path().c_str()), 403u);  // a folder
  EXPECT_EQ(WriteStatusLog("nowhere"), 0u);
}

TEST(StatusLogTest, FailedWriteIsReportedAndLogStaysUsable) {
  SilentModeScope silent(1);
  // A full device of the test's own, written in place: never the machine's /dev/full.
  TempDir dir;
  const std::string full = dir.File("full");
  if (!testsupport::MakeCharDevice(full, testsupport::kFullDevice)) {
    GTEST_SKIP() << "no device node can be made here";
  }
  // gFirstErrorCode is shared by the whole process, so it is cleared here to make the 403 below
  // come from this write, and cleared again at the end for later tests.
  gFirstErrorCode.store(0);
  ASSERT_EQ(OpenStatusLog(full.c_str()), 0u);
  // The failure's own report must not try the failing log again (and again ...).
  EXPECT_EQ(WriteStatusLog("lost"), 403u);
  // A later report with code 700 leaves the first error code at 403.
  EXPECT_EQ(ReportError(700, 1, "x.cpp"), 1);
  EXPECT_EQ(GetFirstErrorCode(), 403u);
  // The log is named with the system's reason.
  EXPECT_EQ(GetFirstErrorFile(), "status log: " + full);
  EXPECT_EQ(GetFirstErrorReason(), "No space left on device");
  CloseStatusLog();
  gFirstErrorCode.store(0);
}

TEST(StatusLogTest, ConcurrentWritesNeverInterleaveWithinAWrite) {
  SilentModeScope silent(1);
  StatusLogCapture log;
  constexpr int kThreads = 6;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Each thread repeats its own letter 300 times and adds a newline, so thread 2 writes lines
      // of 'c'. A torn write would show up as a line of another length or with mixed letters.
      const std::string line = std::string(300, static_cast<char>('a' + t)) + "\n";
      for (int i = 0; i < kLines; ++i) {
        // Every tenth iteration sends an error report to the same log instead, so 20 of each
        // thread's 200 iterations go through the report path.
        if (i % 10 == 0) {
          ReportError(403, i, "worker.cpp");
        } else {
          WriteStatusLog(line.c_str());
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();

  std::istringstream content(log.Content());
  std::string line;
  int plainLines = 0;
  while (std::getline(content, line)) {
    // Blank lines, lone '\r' lines, report headers and the '  \r' line come from the error reports
    // and are skipped, so only plain writes are checked and counted.
    if (line.empty() || line == "\r") continue;
    if (line.rfind("Error: IO Error (403)  from source code worker.cpp line ", 0) == 0) continue;
    if (line == "  \r") continue;
    ASSERT_EQ(line.size(), 300u) << line.substr(0, 40);
    EXPECT_EQ(line.find_first_not_of(line[0]), std::string::npos);
    ++plainLines;
  }
  // 6 threads x 200 iterations x 9/10 = 1080 plain lines, so a lost or split line changes this
  // count.
  EXPECT_EQ(plainLines, kThreads * kLines * 9 / 10);
}

}  // namespace status_log_test
