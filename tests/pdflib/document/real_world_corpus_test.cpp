// Every sample file of the shared corpus and every fuzz seed goes through open, page count and
// the copy of its first page into a fragment (pages, links, named destinations, outline, viewer
// settings, save): each step ends in 0 or in a number of the error table that the status log
// holds a report of, never in a number nobody was told about.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pdflib/actions/page_link_map.h"
#include "pdflib/docstruct/catalog_view.h"
#include "pdflib/docstruct/named_dest_copy.h"
#include "pdflib/docstruct/outline_copy.h"
#include "pdflib/docstruct/page_moving.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/doc.h"
#include "pdflib/document/funnel.h"
#include "pdflib/file/pf.h"
#include "pdflib/stream/sb.h"
#include "tests/pdflib/stream/stream_helpers.h"
#include "tests/support/fixtures.h"

namespace real_world_corpus_test {

namespace fs = std::filesystem;

std::vector<std::string> FuzzSeeds() {
  std::vector<std::string> seeds;
  for (const auto& entry :
       fs::directory_iterator(std::string(QUORVEX_SOURCE_DIR) + "/tests/fixtures/real-world")) {
    if (entry.path().extension() == ".pdf") seeds.push_back(entry.path().string());
  }
  std::sort(seeds.begin(), seeds.end());
  return seeds;
}

// The first page of source, with everything an update-mode fragment carries, saved to path.
ErrorNumber SplitFirstPage(DobDoc source, const std::string& path) {
  DobDoc fragment = nullptr;
  ErrorNumber err = DobDocNew(&fragment);
  if (err != 0) return err;
  auto* map = static_cast<DAPageLinkMap*>(std::malloc(sizeof(DAPageLinkMap)));
  if (map == nullptr) std::abort();
  DAPageLinkMapInit(map);
  err = DobDocConnectFunnel(source, fragment);
  if (err == 0) {
    err = DSAppendPages(fragment, kDSAppendAtEnd, source, 0, 1, nullptr, 0, 0, 0, kDSLinksAndMap,
                        map);
    DobDocDisconnectFunnel(source, fragment);
  }
  if (err == 0) err = DSCopyNamedDests(source, fragment);
  if (err == 0) err = DSCopyOutlines(source, fragment);
  if (err == 0) err = DSCopyCatalogView(source, fragment);
  PFFile file = nullptr;
  if (err == 0) err = PFCreateFileFromPath(path.c_str(), 1, 0);
  if (err == 0) err = PFOpenFile(path.c_str(), &file, kPFWrite, 0);
  if (err == 0) err = DobDocSetOutputFile(file, fragment);
  if (err == 0) {
    err = DobDocSave(fragment);
  } else if (file != nullptr) {
    PFCloseFile(file);
  }
  const ErrorNumber closed = DobDocClose(fragment, 1);
  if (err == 0) err = closed;
  DAPageLinkMapFree(map);
  std::free(map);
  return err;
}

struct Outcome {
  std::string step;
  ErrorNumber result = 0;
};

// Open, page count and the first page's fragment, stopping at the first failure.
Outcome OpenCountAndSplit(const std::string& pdf, const std::string& out) {
  PFFile file = nullptr;
  if (ErrorNumber err = PFOpenFile(pdf.c_str(), &file, kPFRead, 0)) return {"file", err};
  SBStream stream = nullptr;
  if (ErrorNumber err = SBOpenStream(file, &stream)) {
    PFCloseFile(file);
    return {"stream", err};
  }
  DobDoc document = nullptr;
  if (ErrorNumber err = DobDocOpen(stream, &document, nullptr, 0, nullptr)) {
    SBCloseStream(stream);
    return {"open", err};
  }
  Outcome outcome;
  int32_t pages = 0;
  outcome = {"page count", DSGetPageCount(document, &pages)};
  if (outcome.result == 0 && pages > 0) outcome = {"first page", SplitFirstPage(document, out)};
  DobDocClose(document, 1);
  return outcome;
}

TEST(RealWorldCorpus, EveryFailureIsAReportedNumberOfTheTable) {
  std::vector<std::string> files = testsupport::CorpusFiles();
  const std::vector<std::string> seeds = FuzzSeeds();
  ASSERT_FALSE(seeds.empty());
  files.insert(files.end(), seeds.begin(), seeds.end());
  testsupport::TempDir dir;
  int failures = 0;
  for (const std::string& pdf : files) {
    SCOPED_TRACE(pdf);
    sbtest::ReportCapture reports;
    const Outcome outcome = OpenCountAndSplit(pdf, dir.File("fragment.pdf"));
    fs::remove(dir.File("fragment.pdf"));
    if (outcome.result == 0) continue;
    ++failures;
    char text[300] = {};
    GetErrorText(outcome.result, text);
    EXPECT_STRNE(text, "Unknown error.") << outcome.step << " gave " << outcome.result;
    EXPECT_TRUE(reports.Reported(outcome.result))
        << outcome.step << " gave " << outcome.result << " unreported:\n"
        << reports.Text();
  }
  // The refused seeds fail; everything of the shared corpus but its encrypted file goes through.
  EXPECT_GE(failures, 7);
}

}  // namespace real_world_corpus_test
