// Benchmark driver: every page of the input appended into one fragment with its pages recorded
// in the page link map, then the map's entries closed with the fragment's name and page
// indexes, as a split does when it carries links across fragments. Nothing is saved.
//
// usage: bench_drive_link_map INPUT.pdf OUTPUT-FOLDER
#include <cstdio>
#include <memory>

#include "bench/bench_support.h"
#include "pdflib/actions/page_link_map.h"
#include "pdflib/docstruct/page_moving.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/doc.h"
#include "pdflib/document/funnel.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INPUT.pdf OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  DobDoc source = bench::StartWithSource(argv[1]);
  if (source == nullptr) return 1;
  int32_t pages = 0;
  ErrorNumber err = DSGetPageCount(source, &pages);
  auto map = std::make_unique<DAPageLinkMap>();
  DAPageLinkMapInit(map.get());
  DobDoc fragment = nullptr;
  if (err == 0) err = DobDocNew(&fragment);
  if (err == 0) err = DobDocConnectFunnel(source, fragment);
  if (err == 0) {
    err = DSAppendPages(fragment, kDSAppendAtEnd, source, 0, pages, nullptr, 0, 0, 0,
                        kDSLinksAndMap, map.get());
    if (err == 0 && !DAPageLinkMapCloseFragment(map.get(), "big.pdf", 0, fragment)) err = 1;
    DobDocDisconnectFunnel(source, fragment);
  }
  if (fragment != nullptr) DobDocClose(fragment, 1);
  DAPageLinkMapFree(map.get());
  DobDocClose(source, 1);
  return bench::ExitStatus(err);
}
