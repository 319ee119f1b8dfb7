// The text overlay's page parse: every page drawn by the viewer with Show Text on (the plug-in
// parses it through the viewer's object layer), or, with --library, every page parsed by the
// library's own source. Writes the item count per page to OUTPUT-FOLDER/items.txt, and the
// slowest page's time to standard error (one frame is 16 ms).
// usage: bench_drive_viewer_overlay INPUT.pdf OUTPUT-FOLDER [--library]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "apps/viewer-host/host_internal.h"
#include "apps/viewer-host/viewer_host.h"
#include "bench/bench_support.h"
#include "pdflib/content/cp_context.h"
#include "pdflib/content/cp_source.h"
#include "pdflib/content/text_items.h"

namespace {

int32_t LibraryItems(DobDoc document, int32_t page) {
  dsPage handle = nullptr;
  if (DSAcquirePage(document, page, &handle) != 0) {
    if (handle != nullptr) DSReleasePage(handle);
    return -1;
  }
  CPParseContext context = nullptr;
  int32_t count = -1;
  if (CPParseSource(CPNewDocPageSource(document, handle), document, handle, &context) == 0) {
    CPGetMarkingObjectCount(context, &count);
    CPDestroyParseContext(context);
  }
  DSReleasePage(handle);
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s INPUT.pdf OUTPUT-FOLDER [--library]\n", argv[0]);
    return 2;
  }
  bench::InitLibrary();
  const bool library = argc > 3 && std::strcmp(argv[3], "--library") == 0;
  VHInit();
  if (!library) {
    const auto results = VHLoadPlugIns(QUORVEX_VIEWER_PLUGINS);
    if (results.empty() || !results[0].loaded) {
      std::fprintf(stderr, "the plug-in did not load\n");
      return 1;
    }
  }
  VwDocView view = VHOpenDocument(argv[1]);
  if (view->doc->document == nullptr) return bench::ExitStatus(view->doc->openError);
  if (!library) {
    VHMenuItemRun("ZNKT:KQVA:New");
    VHMenuItemRun("ZNKT:KQVA:Show Text");
  }
  std::ofstream out(std::string(argv[2]) + "/items.txt");
  double slowest = 0;
  for (int32_t page = 0; page < VHPageCount(view); ++page) {
    const auto start = bench::Clock::now();
    int32_t count = 0;
    if (library) {
      count = LibraryItems(view->doc->document, page);
    } else {
      VHGoToPage(view, page);
      for (const VHDrawItem& item : VHDraw(view)) count += item.kind == VHDrawItem::kText;
    }
    slowest = std::max(slowest, bench::Seconds(bench::Clock::now() - start));
    out << page + 1 << ' ' << count << '\n';
  }
  std::fprintf(stderr, "slowest page: %.2f ms\n", slowest * 1000.0);
  const bool failed = !VHAlerts().empty();
  VHShutdown();
  return failed ? 1 : 0;
}
