// Benchmark of closing a large fragment's page link map: every page of a large real PDF (built
// at run time from the shared corpus unless one is given) is appended into one fragment with
// its pages recorded in the map, then the map's entries are given their fragment and page
// index. Closing looks the fragment's pages up once, so its time grows with the page count, not
// with its square.
//
// usage: bench_link_map [FILE.pdf]
#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "pdflib/actions/page_link_map.h"
#include "pdflib/docstruct/page_moving.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/doc.h"
#include "pdflib/document/funnel.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  bench::InitLibrary();
  const fs::path folder = bench::MakeTempFolder("bench_link_map");
  if (folder.empty()) return 1;
  const std::string input = bench::InputOrBigPdf(argc, argv, folder);
  if (input.empty()) return 1;
  DobDoc source = nullptr;
  if (!bench::OpenSource(input, &source)) {
    std::fprintf(stderr, "cannot open %s\n", input.c_str());
    return 1;
  }
  int32_t pages = 0;
  DSGetPageCount(source, &pages);
  auto map = std::make_unique<DAPageLinkMap>();
  DAPageLinkMapInit(map.get());
  DobDoc fragment = nullptr;
  ErrorNumber err = DobDocNew(&fragment);
  if (err == 0) err = DobDocConnectFunnel(source, fragment);
  const bench::Clock::time_point appendStart = bench::Clock::now();
  if (err == 0) {
    err = DSAppendPages(fragment, kDSAppendAtEnd, source, 0, pages, nullptr, 0, 0, 0,
                        kDSLinksAndMap, map.get());
  }
  const double appendSeconds = bench::Seconds(bench::Clock::now() - appendStart);
  const bench::Clock::time_point closeStart = bench::Clock::now();
  const int closed = err == 0 ? DAPageLinkMapCloseFragment(map.get(), "big.pdf", 0, fragment) : 0;
  const double closeSeconds = bench::Seconds(bench::Clock::now() - closeStart);
  std::printf("pages: %ld, append %.2f s, closing the link map %.3f s (%s)\n",
              static_cast<long>(pages), appendSeconds, closeSeconds, closed ? "ok" : "failed");
  if (fragment != nullptr) {
    DobDocDisconnectFunnel(source, fragment);
    DobDocClose(fragment, 1);
  }
  DAPageLinkMapFree(map.get());
  DobDocClose(source, 1);
  fs::remove_all(folder);
  return closed ? 0 : 1;
}
