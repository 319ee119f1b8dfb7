// One split by file size through the engine's start, for the benchmark runner, which measures
// this program as a child. The fragments are OUTPUT-FOLDER/part1.pdf, part2.pdf, ...
//
// usage: bench_drive_file_size INPUT.pdf OUTPUT-FOLDER KILOBYTES
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_support.h"
#include "engine/split/file_size.h"
#include "engine/worker/job_worker.h"
#include "pdflib/errors/report.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s INPUT.pdf OUTPUT-FOLDER KILOBYTES\n", argv[0]);
    return 2;
  }
  bench::InitLibrary();
  gSilentMode.store(1);
  SplitJobSetStartsWait(1);
  const std::string base = std::string(argv[2]) + "/part.pdf";
  const ErrorNumber result = SplitByFileSizeStart(nullptr, nullptr, argv[1], base.c_str(), 0,
                                                  std::atoi(argv[3]), 1, 0, 0);
  if (result != 0) std::fprintf(stderr, "split failed: %lu\n", static_cast<unsigned long>(result));
  // The low byte, as every program exits; a failure whose low byte is 0 must not read as success.
  if (result != 0 && (result & 0xFF) == 0) return 255;
  return static_cast<int>(result & 0xFF);
}
