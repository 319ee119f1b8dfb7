// Page-range extraction: the range checked against the source, an existing target, update
// mode, and the start that ends the program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/split/page_range.h"
#include "tests/engine/split/split_fixture.h"
#include "tests/support/wait_until.h"

namespace page_range_test {

namespace fs = std::filesystem;
using splittest::FilesIn;
using splittest::Text;

class PageRangeTest : public splittest::SplitTest {
 protected:
  void SetUp() override {
    splittest::SplitTest::SetUp();
    OpenSource(splittest::TextPdf(4, true));
    job_ = NewJob();
    ASSERT_NE(job_, nullptr);
  }
  ErrorNumber Run(int32_t first, int32_t count, const std::string& path) {
    job_->firstPage = first;
    job_->pageCount = count;
    return ExtractPageRangeRun(source_->doc(), path.c_str(), job_);
  }

  SplitJob* job_ = nullptr;
};

TEST_F(PageRangeTest, WritesTheRunIntoTheNamedFile) {
  ASSERT_EQ(Run(1, 2, Out() + "/range.pdf"), 0u);
  EXPECT_EQ(Text(Out() + "/range.pdf"), "Page 2\nPage 3");
  EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/range.pdf"));
  EXPECT_EQ(job_->pagesDone, 2);
  EXPECT_EQ(job_->filesDone, 1);
  EXPECT_EQ(FilesIn(Out()), std::vector<std::string>{"range.pdf"});
}

TEST_F(PageRangeTest, AMissingFolderOfTheTargetIsMade) {
  ASSERT_EQ(Run(0, 2, Out() + "/new/deeper/range.pdf"), 0u);
  EXPECT_EQ(Text(Out() + "/new/deeper/range.pdf"), "Page 1\nPage 2");
}

TEST_F(PageRangeTest, ARangeOutsideTheSourceIsRefusedAndWritesNothing) {
  struct Case {
    int32_t first;
    int32_t count;
  };
  // Page number 0 turned 0-based, no pages, past the end, and a sum beyond 32 bits.
  const Case cases[] = {{-1, 1}, {0, 0}, {2, -1}, {3, 2}, {4, 1}, {INT32_MAX, 1}, {1, INT32_MAX}};
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.first, c.count, Out() + "/r.pdf"), kErrPageOutOfRange)
        << c.first << " " << c.count;
  }
  EXPECT_TRUE(reports_->Reported(kErrPageOutOfRange));
  EXPECT_TRUE(FilesIn(Out()).empty());
  EXPECT_EQ(job_->filesDone, 0);
}

TEST_F(PageRangeTest, AnExistingTargetIsRefusedAndKept) {
  testsupport::WriteFile(Out() + "/taken.pdf", "kept");
  EXPECT_EQ(Run(0, 1, Out() + "/taken.pdf"), kErrFileExists);
  EXPECT_TRUE(reports_->Text().find("Tried to create a file that already exists") !=
              std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(Out() + "/taken.pdf"), "kept");
  EXPECT_EQ(FilesIn(Out()), std::vector<std::string>{"taken.pdf"});
  // Nor is the source ever a target.
  const std::string before = testsupport::ReadFile(sourcePath_);
  EXPECT_EQ(Run(0, 1, sourcePath_), kErrFileExists);
  EXPECT_EQ(testsupport::ReadFile(sourcePath_), before);
}

TEST_F(PageRangeTest, UpdateModeReplacesATargetOnlyWithTheFinishedFragment) {
  job_->updateMode = 1;
  testsupport::WriteFile(Out() + "/old.pdf", "old");
  ASSERT_EQ(Run(0, 2, Out() + "/old.pdf"), 0u);
  EXPECT_EQ(Text(Out() + "/old.pdf"), "Page 1\nPage 2");
  EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/old.pdf"));

  // A run that fails leaves the old file as it was.
  testsupport::WriteFile(Out() + "/old.pdf", "old");
  EXPECT_EQ(Run(3, 2, Out() + "/old.pdf"), kErrPageOutOfRange);
  EXPECT_EQ(testsupport::ReadFile(Out() + "/old.pdf"), "old");

  // Nor does a copy that fails halfway.
  testsupport::WriteFile(Work() + "/broken.pdf", splittest::BrokenSecondPagePdf());
  OpenPath(Work() + "/broken.pdf");
  EXPECT_NE(Run(0, 2, Out() + "/old.pdf"), 0u);
  EXPECT_EQ(testsupport::ReadFile(Out() + "/old.pdf"), "old");
  OpenPath(Work() + "/source.pdf");

  // A target that is no plain file is not replaced.
  ASSERT_EQ(::mkfifo((Out() + "/pipe.pdf").c_str(), 0666), 0);
  EXPECT_EQ(Run(0, 1, Out() + "/pipe.pdf"), kErrFileExists);

  // The source is never replaced, whatever the mode.
  const std::string before = testsupport::ReadFile(sourcePath_);
  EXPECT_EQ(Run(0, 1, sourcePath_), kErrAccessDenied);
  EXPECT_EQ(testsupport::ReadFile(sourcePath_), before);
}

// A page range is one file: an output that names a folder, however it is spelt, is refused by
// the start, before the run would make the folder and then fail to create it as a file.
TEST_F(PageRangeTest, TheStartRefusesAnOutputThatNamesAFolder) {
  fs::create_directory(Out() + "/existing");
  fs::create_directory_symlink(Out() + "/existing", Out() + "/link");
  const std::vector<std::string> made{"existing", "link"};
  const int32_t jobsBefore = SplitJobTableCount();
  for (const char* spelling : {"/nd/", "/nd\\", "/nd/.", "/nd/./", "/nd\\.", "/nd/..",
                               "/nd/../", "/existing", "/link", "/existing/sub/.."}) {
    const std::string output = Out() + spelling;
    EXPECT_EQ(ExtractPageRangeStart(sourcePath_.c_str(), 0, output.c_str(), 0, 1, nullptr,
                                    nullptr, 0),
              kErrBadFilename)
        << output;
    EXPECT_NE(reports_->Text().find(std::string(kTextRangeNeedsFileName) + "  " + output),
              std::string::npos)
        << reports_->Text();
    EXPECT_EQ(FilesIn(Out()), made) << output;
    EXPECT_TRUE(FilesIn(Out() + "/existing").empty()) << output;
  }
  EXPECT_EQ(SplitJobTableCount(), jobsBefore);
}

TEST_F(PageRangeTest, OnlyAFolderCountsAsOne) {
  fs::create_directory(Out() + "/existing");
  testsupport::WriteFile(Out() + "/file.pdf", "x");
  struct Case {
    std::string output;
    int folder;
  };
  const Case cases[] = {
      {"", 0},
      {"range.pdf", 0},
      {Out() + "/missing", 0},           // named without a slash, not there: a file to make
      {Out() + "/file.pdf", 0},          // an existing file (the run refuses it with 419)
      {Out() + "/./range.pdf", 0},       // a "." on the way is no folder at the end
      {Out() + "/..pdf", 0},
      {Out() + "/existing", 1},
      {".", 1},
      {"..", 1},
      {"nd/.", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PageRangeOutputIsFolder(c.output.c_str()), c.folder) << c.output;
  }
}

TEST_F(PageRangeTest, TheStartNeverWaitsAndEndsTheProgram) {
  const int32_t readyBefore = gAppIsReadyToDie.exchange(0);
  ASSERT_EQ(ExtractPageRangeStart(sourcePath_.c_str(), 0, (Out() + "/start.pdf").c_str(), 2, 2,
                                  nullptr, nullptr, 0),
            0u);
  // The job is the last in the table; the test's thread is the only one that sweeps.
  SplitJob* started = SplitJobTableGet(SplitJobTableCount() - 1);
  ASSERT_NE(started, nullptr);
  auto waitFor = [](SplitJob* job) {
    EXPECT_TRUE(testsupport::WaitUntil([job] { return job->finished.load() != 0; }))
        << "the extraction never finished";
  };
  waitFor(started);
  EXPECT_EQ(gAppIsReadyToDie.load(), 1);
  EXPECT_EQ(Text(Out() + "/start.pdf"), "Page 3\nPage 4");

  // A failing range keeps no result.
  ASSERT_EQ(ExtractPageRangeStart(sourcePath_.c_str(), 0, (Out() + "/bad.pdf").c_str(), 3, 5,
                                  nullptr, nullptr, 0),
            0u);
  SplitJob* failing = SplitJobTableGet(SplitJobTableCount() - 1);
  waitFor(failing);
  EXPECT_EQ(failing->resultCode.load(), 0u);
  EXPECT_FALSE(fs::exists(Out() + "/bad.pdf"));
  gAppIsReadyToDie.store(readyBefore);
}

}  // namespace page_range_test
