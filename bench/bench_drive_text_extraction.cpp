// Driver of the text-extraction benchmark: one range extraction through its start, as a
// front end starts it, waited for as the front end's sweep would.
//
// usage: bench_drive_text_extraction IN.pdf OUT.txt FIRST LAST
//        (FIRST and LAST are 1-based page numbers, both included)
// Exit status: the job's result's low byte (255 for a result whose low byte is 0).
#include <charconv>
#include <cstdio>
#include <cstring>

#include "bench/bench_support.h"
#include "engine/job/split_job_table.h"
#include "engine/text/text_extraction.h"
#include "pdflib/errors/report.h"
#include "platform/sys/clock.h"

namespace {

bool ReadNumber(const char* text, int32_t* valueOut) {
  const char* end = text + std::strlen(text);
  const auto [at, error] = std::from_chars(text, end, *valueOut);
  return error == std::errc() && at == end;
}

int ExitStatus(ErrorNumber result) {
  if (result == 0) return 0;
  return (result & 0xFF) != 0 ? static_cast<int>(result & 0xFF) : 255;
}

}  // namespace

int main(int argc, char** argv) {
  int32_t first = 0;
  int32_t last = 0;
  if (argc != 5 || !ReadNumber(argv[3], &first) || !ReadNumber(argv[4], &last)) {
    std::fprintf(stderr, "usage: %s IN.pdf OUT.txt FIRST LAST\n", argv[0]);
    return 2;
  }
  bench::InitLibrary();
  gSilentMode.store(1);
  const ErrorNumber started =
      TextExtractionRangeStart(nullptr, nullptr, argv[1], 1, argv[2], first - 1, last - 1);
  if (started != 0) return ExitStatus(started);
  // The start never waits: the job is the last in the table until this thread sweeps it.
  SplitJob* job = SplitJobTableGet(SplitJobTableCount() - 1);
  if (job == nullptr) return ExitStatus(kErrUnsuccessful);
  while (job->finished.load() == 0) PlatformSleepMs(1);
  const ErrorNumber result = job->resultCode.load();
  SplitJobTableReap();
  return ExitStatus(result);
}
