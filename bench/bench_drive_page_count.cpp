// Benchmark helper: prints the page count of a PDF as our library reads it (the runner checks it
// against qpdf's before measuring anything).
//
// usage: bench_drive_page_count INPUT.pdf
#include <cstdio>

#include "bench/bench_support.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/doc.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s INPUT.pdf\n", argv[0]);
    return 2;
  }
  DobDoc source = bench::StartWithSource(argv[1]);
  if (source == nullptr) return 1;
  int32_t pages = 0;
  const ErrorNumber err = DSGetPageCount(source, &pages);
  DobDocClose(source, 1);
  if (err != 0) return bench::ExitStatus(err);
  std::printf("%ld\n", static_cast<long>(pages));
  return 0;
}
