// Benchmark driver: one page-range extraction through its standalone run function (the start
// never waits): pages FIRST..LAST (1-based; default: the whole file) into OUTPUT-FOLDER/range.pdf.
//
// usage: bench_drive_page_range INPUT.pdf OUTPUT-FOLDER [FIRST LAST]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "engine/job/split_job.h"
#include "engine/split/page_range.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/doc.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: %s INPUT.pdf OUTPUT-FOLDER [FIRST LAST]\n", argv[0]);
    return 2;
  }
  DobDoc source = bench::StartWithSource(argv[1]);
  if (source == nullptr) return 1;
  int32_t pages = 0;
  DSGetPageCount(source, &pages);
  const long first = argc == 5 ? std::atol(argv[3]) : 1;
  const long last = argc == 5 ? std::atol(argv[4]) : pages;
  SplitJob* job = SplitJobCreate();
  ErrorNumber result = 1;
  if (job != nullptr) {
    job->firstPage = static_cast<int32_t>(first - 1);
    job->pageCount = static_cast<int32_t>(last - first + 1);
    const std::string output = std::string(argv[2]) + "/range.pdf";
    result = ExtractPageRangeRun(source, output.c_str(), job);
    SplitJobFree(job);
  }
  DobDocClose(source, 1);
  return bench::ExitStatus(result);
}
