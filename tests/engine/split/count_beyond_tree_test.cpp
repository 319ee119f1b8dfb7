// Every split mode over a page tree whose /Count (9999999999) claims far more pages than the
// three it holds: the three pages are split, the run ends with 11001, and the end of the tree
// is reported once, instead of one report per claimed page for hours. The same when a fourth
// kid cannot be read: it hides every page after it, so the run ends there with its own number.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/split/bookmarks.h"
#include "engine/split/coordinate_file.h"
#include "engine/split/file_size.h"
#include "engine/split/page_range.h"
#include "engine/split/split_pages.h"
#include "pdflib/memory/mm.h"
#include "tests/engine/split/split_fixture.h"

namespace count_beyond_tree_test {

using splittest::Count;
using splittest::WrittenFiles;

using Files = std::vector<std::pair<std::string, std::string>>;

const char* const kFixture = "count-beyond-tree.pdf";
const char* const kUnreadableKidFixture = "count-beyond-unreadable-kid.pdf";
const char* const kEnds = "The page tree ends before page 4: its /Count claims more pages";
const std::string kAll = "First page\nSecond page\nThird page";

class CountBeyondTreeTest : public splittest::SplitTest {
 protected:
  void SetUp() override {
    splittest::SplitTest::SetUp();
    Fresh();
  }
  // The source opened anew, a new job, an empty output folder and a new status log.
  void Fresh(const char* fixture = kFixture) {
    reports_.reset();  // its end closes the status log
    reports_ = std::make_unique<sbtest::ReportCapture>();
    std::filesystem::remove_all(Out());
    std::filesystem::create_directories(Out());
    OpenPath(splittest::Fixture(fixture));
    job_ = NewJob();
    ASSERT_NE(job_, nullptr);
  }
  // The one report of the run: the tree's end, where it was found.
  void ExpectOneReport() {
    const std::string log = reports_->Text();
    EXPECT_EQ(Count(log, "Error: "), 1u) << log;
    EXPECT_EQ(Count(log, kEnds), 1u) << log;
  }

  SplitJob* job_ = nullptr;
};

struct ModeCase {
  const char* name;
  std::function<ErrorNumber(SplitJob*)> run;
  ErrorNumber result;
  Files files;
};

TEST_F(CountBeyondTreeTest, EveryModeSplitsThePagesThatExistAndReportsTheEndOnce) {
  auto coordinate = [this](SplitJob* job, const std::string& rules) {
    return RunCoordinateFile(job, rules);
  };
  auto fileSize = [this](SplitJob* job, int32_t limitKb, uint32_t update) {
    return RunFileSize(job, limitKb, update);
  };
  const ModeCase cases[] = {
      {"single pages",
       [this](SplitJob* job) {
         return SplitIntoPagesRun(source_->doc(), (Out() + "/p.pdf").c_str(), job);
       },
       kErrPagesTree,
       {{"p1.pdf", "First page"}, {"p2.pdf", "Second page"}, {"p3.pdf", "Third page"}}},
      {"bookmarks",
       [this](SplitJob* job) {
         job->lowestLevel = 1;
         job->highestLevel = 9;
         return SplitByBookmarkRun(source_->doc(), Out().c_str(), job);
       },
       kErrPagesTree,
       {{"Second.PDF", "Second page\nThird page"}, {"untitled.pdf", "First page"}}},
      {"coordinate file",
       [&](SplitJob* job) { return coordinate(job, "providefilename 60 730 400 690\n"); },
       kErrPagesTree,
       {{"First page.pdf", kAll}}},
      {"paper size",
       [&](SplitJob* job) {
         job->paperSizeMode = 1;
         return coordinate(job, "");
       },
       kErrPagesTree,
       {{"1_count-beyond-tree_UnknownP_1.pdf", kAll}}},
      {"file size, a page each",
       [&](SplitJob* job) { return fileSize(job, 0, 0); },
       kErrPagesTree,
       {{"part1.pdf", "First page"}, {"part2.pdf", "Second page"}, {"part3.pdf", "Third page"}}},
      {"file size, all in one",
       [&](SplitJob* job) { return fileSize(job, 1000, 0); },
       kErrPagesTree,
       {{"part1.pdf", kAll}}},
      {"file size in update mode, all in one",
       [&](SplitJob* job) { return fileSize(job, 1000, 1); },
       kErrPagesTree,
       {{"part1.pdf", kAll}}},
      {"page range past the end",
       [this](SplitJob* job) {
         job->firstPage = 1;
         job->pageCount = 4;
         return ExtractPageRangeRun(source_->doc(), (Out() + "/r.pdf").c_str(), job);
       },
       kErrPagesTree,
       {}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    EXPECT_EQ(c.run(job_), c.result);
    EXPECT_EQ(WrittenFiles(Out()), c.files);
    ExpectOneReport();
  }
  // The kid that cannot be read is reported by the parser each time a walk meets it (a few
  // times), never the tree's end, and every mode stops at it.
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", unreadable fourth kid");
    Fresh(kUnreadableKidFixture);
    EXPECT_EQ(c.run(job_), c.result == 0 ? 0u : kErrMalformedObject);
    Files files = c.files;
    for (auto& file : files) {
      if (file.first.rfind("1_count-beyond-tree_", 0) == 0) {
        file.first = "1_count-beyond-unreadable-kid_" + file.first.substr(20);
      }
    }
    EXPECT_EQ(WrittenFiles(Out()), files);
    const std::string log = reports_->Text();
    EXPECT_GE(Count(log, "Error: Malformed object"), 1u) << log;
    EXPECT_LE(Count(log, "Error: "), 4u) << log;
    EXPECT_EQ(Count(log, kEnds), 0u) << log;
  }
}

// /Count one more than the tree holds: in update mode the size estimates stop a page short of
// the claimed end, so the last fragment is filled without a measure and reaches past the tree.
// It keeps the three pages, as the other modes do.
TEST_F(CountBeyondTreeTest, TheUnmeasuredLastFragmentKeepsThePagesThatExist) {
  std::string bytes = testsupport::ReadFile(splittest::Fixture(kFixture));
  const std::string claim = "/Count 9999999999";
  const size_t at = bytes.find(claim);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, claim.size(), "/Count 4         ");  // same length: offsets stay right
  OpenSource(bytes, "count-one-beyond.pdf");
  job_ = NewJob();
  ASSERT_NE(job_, nullptr);
  job_->sizeLimitKb = 1000;
  job_->updateMode = 1;
  EXPECT_EQ(SplitByFileSizeLoop(source_->doc(), (Out() + "/part.pdf").c_str(), job_),
            kErrPagesTree);
  EXPECT_EQ(WrittenFiles(Out()), (Files{{"part1.pdf", kAll}}));
  ExpectOneReport();
}

// The pages that exist are an ordinary source: a range inside them is split without a report.
TEST_F(CountBeyondTreeTest, ARangeOfPagesThatExistIsNoFailure) {
  job_->firstPage = 0;
  job_->pageCount = 3;
  EXPECT_EQ(ExtractPageRangeRun(source_->doc(), (Out() + "/r.pdf").c_str(), job_), 0u);
  EXPECT_EQ(WrittenFiles(Out()), (Files{{"r.pdf", kAll}}));
  EXPECT_EQ(reports_->Text().find("Error: "), std::string::npos);
}

// A lookup that fails past the end has made its page record all the same: the paper size of
// such a page lets it go (one record per claimed page was kept before).
TEST_F(CountBeyondTreeTest, ThePaperSizeOfAPagePastTheEndKeepsNoRecord) {
  Fixed width = 0;
  Fixed height = 0;
  EXPECT_EQ(PaperSizeOfPage(source_->doc(), 3, &width, &height), kErrPagesTree);
  const int32_t blocks = MMGetBlockCount();
  for (int32_t index : {3, 4, 1000}) {
    EXPECT_EQ(PaperSizeOfPage(source_->doc(), index, &width, &height), kErrPagesTree) << index;
  }
  EXPECT_EQ(MMGetBlockCount(), blocks);
}

}  // namespace count_beyond_tree_test
