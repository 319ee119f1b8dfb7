// Benchmark driver of the coordinate-file split: one split through its start, which waits for
// its worker. Exits with the low byte of the job's result (0: success).
//
// usage: bench_drive_coordinate_file INPUT.pdf OUTPUT-FOLDER COORDINATE-FILE
//        bench_drive_coordinate_file INPUT.pdf OUTPUT-FOLDER --paper-size
#include <cstdio>
#include <cstring>

#include "bench/bench_support.h"
#include "engine/split/coordinate_file.h"
#include "engine/worker/job_worker.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr,
                 "usage: %s INPUT.pdf OUTPUT-FOLDER (COORDINATE-FILE | --paper-size)\n",
                 argv[0]);
    return 2;
  }
  bench::InitLibrary();
  SplitJobSetStartsWait(1);
  const bool paperSize = std::strcmp(argv[3], "--paper-size") == 0;
  const ErrorNumber result = SplitByCoordinateFileStart(
      nullptr, nullptr, argv[1], 0, paperSize ? "" : argv[3], argv[2], 0, 0, paperSize ? 1 : 0, 1,
      0, 0);
  if (result != 0) std::fprintf(stderr, "split failed: %lu\n", static_cast<unsigned long>(result));
  // A failure whose low byte is 0 still exits non-zero.
  if (result == 0) return 0;
  return (result & 0xFF) != 0 ? static_cast<int>(result & 0xFF) : 255;
}
