// Every split mode over page trees whose /Count entries are wrong below the root or at it: an
// inner node that claims a million pages (or, beyond 32 bits, 9999999998) with the third page
// after it, one that claims a page where it holds two, and a root /Count of 0 and of -3 over
// three pages. Each mode splits the three pages in tree order, each once, and the run says
// once that the count is wrong, instead of losing the pages after the node or the whole tree,
// or walking every claimed page for hours.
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
#include "tests/engine/split/control_file_fixture.h"
#include "tests/engine/split/split_fixture.h"

namespace wrong_counts_test {

using splittest::Count;
using splittest::WrittenFiles;

using Files = std::vector<std::pair<std::string, std::string>>;

const std::string kAll = "First page\nSecond page\nThird page";

struct FixtureCase {
  const char* file;
  const char* report;   // the run's one report
  bool overClaimed;     // the root claims more than the tree holds: walks end on the report
  bool bookmarked;      // a bookmark on the third page
};

const char* const kEnds = "The page tree ends before page 4: its /Count claims more pages than it holds.";

const FixtureCase kFixtures[] = {
    {"count-node-beyond-kids.pdf", kEnds, true, true},
    {"count-node-beyond-32-bits.pdf", kEnds, true, true},
    {"count-node-below-kids.pdf",
     "The page tree holds 3 pages where its /Count claims 2; all are taken.", false, true},
    {"count-root-zero.pdf",
     "The page tree holds 3 pages where its /Count claims 0; all are taken.", false, false},
    {"count-root-negative.pdf",
     "The page tree holds 3 pages where its /Count claims -3; all are taken.", false, false},
};

class WrongCountsTest : public controltest::ControlFileTest {
 protected:
  // The source opened anew, a new job, an empty output folder and a new status log.
  void Fresh(const FixtureCase& fixture) { FreshRun(fixture.file); }
  // The one report of the run.
  void ExpectOneReport(const FixtureCase& fixture) {
    const std::string log = reports_->Text();
    // A tree that ends early misses pages its root claims: an error. One that holds more than
    // it claims is taken whole: a warning, and no error.
    EXPECT_EQ(Count(log, "Error: "), fixture.overClaimed ? 1u : 0u) << log;
    EXPECT_EQ(Count(log, fixture.report), 1u) << log;
  }
  std::string Base(const FixtureCase& fixture) const {
    const std::string file = fixture.file;
    return file.substr(0, file.size() - 4);
  }
};

struct ModeCase {
  const char* name;
  std::function<ErrorNumber(SplitJob*)> run;
  std::function<Files(const FixtureCase&)> files;
};

TEST_F(WrongCountsTest, EveryModeSplitsEachPageOnceAndReportsTheCountOnce) {
  auto coordinate = [this](SplitJob* job, const std::string& rules) {
    return RunCoordinateFile(job, rules);
  };
  auto fileSize = [this](SplitJob* job, int32_t limitKb, uint32_t update) {
    return RunFileSize(job, limitKb, update);
  };
  auto each = [](const char* name) {
    return [name](const FixtureCase&) {
      const std::string base = name;
      return Files{{base + "1.pdf", "First page"},
                   {base + "2.pdf", "Second page"},
                   {base + "3.pdf", "Third page"}};
    };
  };
  auto one = [](const char* name) {
    return [name](const FixtureCase&) { return Files{{name, kAll}}; };
  };
  const ModeCase modes[] = {
      {"single pages",
       [this](SplitJob* job) {
         return SplitIntoPagesRun(source_->doc(), (Out() + "/p.pdf").c_str(), job);
       },
       each("p")},
      {"bookmarks",
       [this](SplitJob* job) {
         job->lowestLevel = 1;
         job->highestLevel = 9;
         return SplitByBookmarkRun(source_->doc(), Out().c_str(), job);
       },
       [](const FixtureCase& fixture) {
         return fixture.bookmarked ? Files{{"Third.PDF", "Third page"},
                                           {"untitled.pdf", "First page\nSecond page"}}
                                   : Files{{"untitled.pdf", kAll}};
       }},
      {"coordinate file",
       [&](SplitJob* job) { return coordinate(job, "providefilename 60 730 400 690\n"); },
       one("First page.pdf")},
      {"paper size",
       [&](SplitJob* job) {
         job->paperSizeMode = 1;
         return coordinate(job, "");
       },
       [this](const FixtureCase& fixture) {
         return Files{{"1_" + Base(fixture) + "_UnknownP_1.pdf", kAll}};
       }},
      {"file size, a page each", [&](SplitJob* job) { return fileSize(job, 0, 0); }, each("part")},
      {"file size, all in one", [&](SplitJob* job) { return fileSize(job, 1000, 0); },
       one("part1.pdf")},
      {"file size in update mode, all in one",
       [&](SplitJob* job) { return fileSize(job, 1000, 1); }, one("part1.pdf")},
      {"page range of the three pages",
       [this](SplitJob* job) {
         job->firstPage = 0;
         job->pageCount = 3;
         return ExtractPageRangeRun(source_->doc(), (Out() + "/r.pdf").c_str(), job);
       },
       one("r.pdf")},
      {"control file",
       [this](SplitJob* job) {
         job_ = job;
         WriteControl({"3\tthird.pdf", "1-3\tall.pdf"});
         return Run(source_->doc(), Out());
       },
       [](const FixtureCase&) { return Files{{"all.pdf", kAll}, {"third.pdf", "Third page"}}; }},
  };
  for (const FixtureCase& fixture : kFixtures) {
    for (const ModeCase& mode : modes) {
      SCOPED_TRACE(std::string(fixture.file) + ", " + mode.name);
      Fresh(fixture);
      const ErrorNumber result = mode.run(job_);
      // A walk to what the root claims ends on the tree's end; a range inside the pages, or a
      // walk to the pages the tree holds, ends as it would on a right count.
      const bool toTheClaim = fixture.overClaimed && std::string(mode.name) != "control file" &&
                              std::string(mode.name) != "page range of the three pages";
      EXPECT_EQ(result, toTheClaim ? kErrPagesTree : 0u);
      EXPECT_EQ(WrittenFiles(Out()), mode.files(fixture));
      if (toTheClaim || !fixture.overClaimed) {
        ExpectOneReport(fixture);
      } else {
        // The pages the range asks for are all there: nothing is wrong for it.
        EXPECT_EQ(Count(reports_->Text(), "Error: "), 0u) << reports_->Text();
      }
    }
  }
}

// A range past the pages the tree holds is refused as on a tree whose count is right, and one
// past the root's /Count that the tree holds is split.
TEST_F(WrongCountsTest, ARangeIsCheckedAgainstThePagesTheTreeHolds) {
  for (const FixtureCase& fixture : kFixtures) {
    SCOPED_TRACE(fixture.file);
    Fresh(fixture);
    job_->firstPage = 2;
    job_->pageCount = 2;
    EXPECT_NE(ExtractPageRangeRun(source_->doc(), (Out() + "/r.pdf").c_str(), job_), 0u);
    EXPECT_EQ(WrittenFiles(Out()), Files{});
    Fresh(fixture);
    job_->firstPage = 2;
    job_->pageCount = 1;
    EXPECT_EQ(ExtractPageRangeRun(source_->doc(), (Out() + "/r.pdf").c_str(), job_), 0u);
    EXPECT_EQ(WrittenFiles(Out()), (Files{{"r.pdf", "Third page"}}));
  }
}

}  // namespace wrong_counts_test
