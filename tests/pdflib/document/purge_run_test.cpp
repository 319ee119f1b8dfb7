// A purge between the fragments of a long run changes nothing in what the run writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/pdflib/actions/da_fixture.h"
#include "tests/pdflib/document/held_run_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace purge_run_test {

// Fragments of four pages (the last one shorter), every third one in a subfolder.
std::vector<heldtest::FragmentPlan> Plans(const std::string& folder, int32_t pages) {
  std::vector<heldtest::FragmentPlan> plans;
  // The loop moves first on by four pages for each fragment while n counts the fragments; with 10
  // pages it plans (0,4), (4,4) and (8,2), named part0, part1 and sub/part2.
  for (int32_t first = 0, n = 0; first < pages; first += 4, ++n) {
    const std::string name = (n % 3 == 2 ? "sub/part" : "part") + std::to_string(n) + ".pdf";
    // std::min gives the last fragment only the pages that are left: for first = 8 of 10 pages,
    // min(4, 2) is 2.
    plans.push_back({folder + "/" + name, first, std::min(4, pages - first)});
  }
  return plans;
}

// The bytes of each fragment's final file in plan order, and the number of purges the run
// reported.
struct RunOutput {
  std::vector<std::string> files;
  int32_t purges = 0;
};

RunOutput SplitLongDocument(bool updateMode, int32_t purgeAfterPages) {
  sbtest::ReportCapture quiet;
  testsupport::TempDir dir;
  datest::OpenedDoc source(testsupport::CorpusPath("geotopo-117-pages-outlines.pdf"));
  EXPECT_EQ(source.openResult(), 0u);
  int32_t pages = 0;
  EXPECT_EQ(DSGetPageCount(source.doc(), &pages), 0u);
  // The plans come from the source's own page count, so both runs of a mode write the same set of
  // fragment names into their own temporary folders.
  const std::vector<heldtest::FragmentPlan> plans = Plans(dir.File("out"), pages);
  heldtest::RunOptions options;
  options.updateMode = updateMode;
  options.purgeAfterPages = purgeAfterPages;
  const heldtest::RunResult result =
      heldtest::RunSplit(source.doc(), plans, dir.File("job"), options);
  EXPECT_EQ(result.error, 0u);
  EXPECT_EQ(result.processed, 0u);
  RunOutput run;
  run.purges = result.purges;
  for (const heldtest::FragmentPlan& plan : plans) {
    // The final files are read in plan order, so index i in two RunOutputs is the same fragment.
    run.files.push_back(testsupport::ReadFile(plan.finalPath));
  }
  return run;
}

TEST(PurgeRun, OutputIsByteForByteTheSameWithAndWithoutPurges) {
  for (bool updateMode : {false, true}) {
    const RunOutput plain = SplitLongDocument(updateMode, 0);
    const RunOutput purged = SplitLongDocument(updateMode, 10);
    EXPECT_EQ(plain.purges, 0);
    // More than five purges are required so that the byte comparison covers runs that really were
    // purged between fragments.
    EXPECT_GT(purged.purges, 5);
    ASSERT_EQ(plain.files.size(), purged.files.size());
    for (size_t i = 0; i < plain.files.size(); ++i) {
      // Requiring more than 1000 bytes keeps two empty or truncated outputs from passing as equal.
      EXPECT_GT(plain.files[i].size(), 1000u) << "fragment " << i;
      // EXPECT_TRUE on == reports only the fragment index on a mismatch, rather than printing both
      // files as EXPECT_EQ would.
      EXPECT_TRUE(plain.files[i] == purged.files[i])
          << "fragment " << i << (updateMode ? " (update mode)" : "");
    }
  }
}

}  // namespace purge_run_test
