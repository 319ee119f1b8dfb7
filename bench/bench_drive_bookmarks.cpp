// One split by bookmarks through the engine's start, for the benchmark runner, which measures
// this program as a child.
//
// usage: bench_drive_bookmarks INPUT.pdf OUTPUT-FOLDER LOWEST-LEVEL HIGHEST-LEVEL
#include <cstdio>
#include <cstdlib>

#include "bench/bench_support.h"
#include "engine/split/bookmarks.h"
#include "engine/worker/job_worker.h"
#include "pdflib/errors/report.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s INPUT.pdf OUTPUT-FOLDER LOWEST HIGHEST\n", argv[0]);
    return 2;
  }
  bench::InitLibrary();
  gSilentMode.store(1);
  SplitJobSetStartsWait(1);
  const ErrorNumber result =
      SplitByBookmarkStart(nullptr, nullptr, argv[1], argv[2], std::atoi(argv[3]),
                           std::atoi(argv[4]), 1, 0, 0);
  if (result != 0) std::fprintf(stderr, "split failed: %lu\n", static_cast<unsigned long>(result));
  // The low byte, as every program exits; a failure whose low byte is 0 must not read as success.
  if (result != 0 && (result & 0xFF) == 0) return 255;
  return static_cast<int>(result & 0xFF);
}
