// Page trees whose inner /Count is wrong but looks right (within the file's objects, not below
// the node's kids, summed up right by the root): a page asked for by its number is that page,
// or the run fails with 11001 and writes nothing; every mode that walks the whole file finds
// each page once, in order. Once the tree is found wrong its count is reported once.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/split/bookmarks.h"
#include "engine/split/file_size.h"
#include "engine/split/page_range.h"
#include "engine/split/split_pages.h"
#include "tests/engine/split/control_file_fixture.h"
#include "tests/engine/split/split_fixture.h"

namespace plausible_counts_test {

using splittest::Count;
using splittest::WrittenFiles;

using Files = std::vector<std::pair<std::string, std::string>>;

struct FixtureCase {
  const char* file;
  int held;   // pages the tree holds, "Page 1" ... in tree order
  int claim;  // what the root's /Count claims
};

const FixtureCase kFixtures[] = {
    {"count-plausible-over.pdf", 4, 5},
    {"count-plausible-under.pdf", 5, 4},
    {"count-plausible-large-size.pdf", 4, 1000002},
    {"count-plausible-padding-object.pdf", 4, 1000002},
};

std::string PageText(int k) { return "Page " + std::to_string(k); }

class PlausibleCountsTest : public controltest::ControlFileTest {
 protected:
  void Fresh(const FixtureCase& fixture) { FreshRun(fixture.file); }
  // Every page of the tree, one file each, named by prefix and number (or suffix for bookmarks).
  static Files Each(const FixtureCase& fixture, const std::string& prefix,
                    const std::string& suffix) {
    Files files;
    for (int k = 1; k <= fixture.held; ++k) {
      files.emplace_back(prefix + std::to_string(k) + suffix, PageText(k));
    }
    return files;
  }
};

// One page by its number, from the first to one past the pages the tree holds: the page asked
// for, or a failure that writes nothing (11001 where the root claims that page).
TEST_F(PlausibleCountsTest, APageAskedForByNumberIsThatPageOrNone) {
  for (const FixtureCase& fixture : kFixtures) {
    for (int k = 1; k <= fixture.held + 1; ++k) {
      SCOPED_TRACE(std::string(fixture.file) + ", page " + std::to_string(k));
      Fresh(fixture);
      job_->firstPage = k - 1;
      job_->pageCount = 1;
      const ErrorNumber result =
          ExtractPageRangeRun(source_->doc(), (Out() + "/r.pdf").c_str(), job_);
      if (k <= fixture.held) {
        EXPECT_EQ(result, 0u);
        EXPECT_EQ(WrittenFiles(Out()), (Files{{"r.pdf", PageText(k)}}));
      } else {
        EXPECT_EQ(result, k <= fixture.claim ? kErrPagesTree : kErrPageOutOfRange);
        EXPECT_EQ(WrittenFiles(Out()), Files{});
      }
      EXPECT_LE(Count(reports_->Text(), "Error: "), 1u) << reports_->Text();
    }
  }
}

TEST_F(PlausibleCountsTest, WholeFileModesTakeEachPageOnceInOrder) {
  auto fileSize = [this](SplitJob* job) { return RunFileSize(job, 0, 0); };
  const struct {
    const char* name;
    std::function<ErrorNumber(SplitJob*)> run;
    std::function<Files(const FixtureCase&)> files;
  } modes[] = {
      {"single pages",
       [this](SplitJob* job) {
         return SplitIntoPagesRun(source_->doc(), (Out() + "/p.pdf").c_str(), job);
       },
       [](const FixtureCase& f) { return Each(f, "p", ".pdf"); }},
      {"bookmarks",
       [this](SplitJob* job) {
         job->lowestLevel = 1;
         job->highestLevel = 9;
         return SplitByBookmarkRun(source_->doc(), Out().c_str(), job);
       },
       [](const FixtureCase& f) { return Each(f, "B", ".PDF"); }},
      {"file size, a page each", fileSize, [](const FixtureCase& f) { return Each(f, "part", ".pdf"); }},
      {"control file, a line per page",
       [this](SplitJob* job) {
         job_ = job;
         std::vector<std::string> lines;
         for (int k = 1; k <= 5; ++k) lines.push_back(std::to_string(k) + "\tc" + std::to_string(k) + ".pdf");
         WriteControl(lines);
         return Run(source_->doc(), Out());
       },
       [](const FixtureCase& f) { return Each(f, "c", ".pdf"); }},
  };
  for (const FixtureCase& fixture : kFixtures) {
    for (const auto& mode : modes) {
      SCOPED_TRACE(std::string(fixture.file) + ", " + mode.name);
      Fresh(fixture);
      mode.run(job_);
      EXPECT_EQ(WrittenFiles(Out()), mode.files(fixture));
      const std::string log = reports_->Text();
      EXPECT_EQ(Count(log, "(11001)"), 1u) << log;
    }
  }
}

}  // namespace plausible_counts_test
