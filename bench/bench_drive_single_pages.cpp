// Benchmark driver: one split into single pages through the engine's start, which waits for its
// worker here. The runner (bench/run-all) times this program as a child process.
//
// usage: bench_drive_single_pages INPUT.pdf OUTPUT-FOLDER
#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "engine/split/split_pages.h"
#include "engine/worker/job_worker.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INPUT.pdf OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  bench::InitLibrary();
  SplitJobSetStartsWait(1);
  const std::string prefix = std::string(argv[2]) + "/page.pdf";
  const ErrorNumber result =
      SplitIntoPagesStart(nullptr, nullptr, prefix.c_str(), argv[1], 0, 4, 1, 1, 0, 0);
  return bench::ExitStatus(result);
}
