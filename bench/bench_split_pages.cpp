// Benchmark of the split into single pages: a large real PDF (built at run time from the shared
// corpus unless one is given) is opened and every page is appended into a document of its own,
// saved into a temporary folder. The same file is then split by qpdf for comparison.
//
// usage: bench_split_pages [FILE.pdf]
#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "pdflib/docstruct/page_moving.h"
#include "pdflib/document/doc.h"
#include "pdflib/document/funnel.h"

namespace {

using bench::Clock;
using bench::Seconds;
using bench::StatusKilobytes;
namespace fs = std::filesystem;

// One page into a new document saved at path, as the fragment writer does it.
ErrorNumber WritePage(DobDoc source, int32_t index, const std::string& path) {
  DobDoc fragment = nullptr;
  ErrorNumber err = DobDocNew(&fragment);
  if (err != 0) return err;
  err = DobDocConnectFunnel(source, fragment);
  if (err == 0) {
    err = DSAppendPages(fragment, kDSAppendAtEnd, source, index, 1, nullptr, 0, 0, 0,
                        kDSLinksNone, nullptr);
    DobDocDisconnectFunnel(source, fragment);
  }
  PFFile file = nullptr;
  if (err == 0) err = PFCreateFileFromPath(path.c_str(), 1, 0);
  if (err == 0) err = PFOpenFile(path.c_str(), &file, kPFWrite, 0);
  if (err == 0) err = DobDocSetOutputFile(file, fragment);
  if (err == 0) err = DobDocSave(fragment);
  const ErrorNumber closed = DobDocClose(fragment, 1);
  return err != 0 ? err : closed;
}

}  // namespace

int main(int argc, char** argv) {
  bench::InitLibrary();
  const fs::path folder = bench::MakeTempFolder("bench_split_pages");
  if (folder.empty()) return 1;

  const std::string input = bench::InputOrBigPdf(argc, argv, folder);
  if (input.empty()) return 1;

  const long rssBefore = StatusKilobytes("VmRSS:");
  const Clock::time_point start = Clock::now();
  DobDoc source = nullptr;
  if (!bench::OpenSource(input, &source)) {
    std::fprintf(stderr, "cannot open %s\n", input.c_str());
    return 1;
  }
  int32_t pages = 0;
  DSGetPageCount(source, &pages);
  const fs::path ours = folder / "ours";
  fs::create_directory(ours);
  int failed = 0;
  for (int32_t i = 0; i < pages; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "page_%05ld.pdf", static_cast<long>(i + 1));
    if (WritePage(source, i, (ours / name).string()) != 0) ++failed;
  }
  DobDocClose(source, 1);
  const double ourSeconds = Seconds(Clock::now() - start);
  const long rssPeak = StatusKilobytes("VmHWM:");

  const fs::path theirs = folder / "qpdf";
  fs::create_directory(theirs);
  const bench::Measured qpdf =
      bench::RunMeasured({"qpdf", "--split-pages", input, (theirs / "page.pdf").string()}, false);
  const int qpdfStatus = qpdf.status;
  const double qpdfSeconds = qpdf.seconds;

  const double ourRate = ourSeconds > 0 ? pages / ourSeconds : 0;
  const double qpdfRate = qpdfSeconds > 0 ? pages / qpdfSeconds : 0;
  std::printf("pages: %ld (%d failed)\n", static_cast<long>(pages), failed);
  std::printf("split into single pages: %.2f s, %.1f pages/s\n", ourSeconds, ourRate);
  std::printf("memory: %ld kB resident before, %ld kB peak\n", rssBefore, rssPeak);
  if (qpdfStatus == 0) {
    std::printf("qpdf --split-pages: %.2f s, %.1f pages/s\n", qpdfSeconds, qpdfRate);
    std::printf("ratio (ours / qpdf): %.2f\n", qpdfRate > 0 ? ourRate / qpdfRate : 0.0);
  } else {
    std::printf("qpdf --split-pages failed (status %d)\n", qpdfStatus);
  }
  fs::remove_all(folder);
  return failed == 0 ? 0 : 1;
}
