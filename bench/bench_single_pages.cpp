// Benchmark of the split into single pages through the engine (start, worker thread, fragment
// writer), beside qpdf --split-pages and pdfseparate on the same large real PDF, in one run.
// The large file (2340 pages) is built at run time from the shared corpus unless one is given.
// Each split runs as a child process, so that its time and its peak memory are its own; ours is
// also measured on smaller and larger files, to show that the peak does not follow the page
// count.
//
// usage: bench_single_pages [BIG.pdf]
//        bench_single_pages --engine INPUT.pdf OUTPUT-FOLDER   (one split, used by the above)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "engine/split/split_pages.h"
#include "engine/worker/job_worker.h"

namespace {

using bench::Measured;
using bench::RunMeasured;
namespace fs = std::filesystem;

size_t CountFiles(const fs::path& folder) {
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
  return count;
}

// Child mode: one single-page split through the engine's start, which waits for its worker.
int RunEngine(const char* input, const char* folder) {
  bench::InitLibrary();
  SplitJobSetStartsWait(1);
  const std::string prefix = std::string(folder) + "/page.pdf";
  const ErrorNumber result =
      SplitIntoPagesStart(nullptr, nullptr, prefix.c_str(), input, 0, 4, 1, 1, 0, 0);
  if (result != 0) std::fprintf(stderr, "split failed: %lu\n", static_cast<unsigned long>(result));
  return result == 0 ? 0 : 1;
}

// Our split of input into a fresh folder; it must give one file per page.
Measured Ours(const std::string& self, const fs::path& input, const fs::path& folder,
              size_t pages) {
  fs::create_directories(folder);
  Measured measured = RunMeasured({self, "--engine", input.string(), folder.string()}, false);
  const size_t files = CountFiles(folder);
  if (measured.status == 0 && files != pages) {
    std::fprintf(stderr, "%s: %zu files for %zu pages\n", input.c_str(), files, pages);
    measured.status = 1;
  }
  fs::remove_all(folder);
  return measured;
}

// Another tool's split into folder, which must then hold one file per page.
Measured Theirs(const std::vector<std::string>& arguments, const fs::path& folder,
                size_t pages) {
  Measured measured = RunMeasured(arguments, true);
  if (measured.status == 0 && CountFiles(folder) != pages) measured.status = 1;
  fs::remove_all(folder);
  return measured;
}

void Line(const std::string& what, const Measured& measured, size_t pages) {
  if (measured.status != 0) {
    std::printf("%-30s failed (status %d)\n", what.c_str(), measured.status);
    return;
  }
  std::printf("%-30s %8.2f s %9.1f pages/s %9ld kB peak\n", what.c_str(), measured.seconds,
              measured.seconds > 0 ? static_cast<double>(pages) / measured.seconds : 0.0,
              measured.peakKb);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--engine") == 0) return RunEngine(argv[2], argv[3]);

  const fs::path folder = bench::MakeTempFolder("bench_single_pages");
  if (folder.empty()) return 1;
  // The jobs' private folders go below the benchmark's folder.
  ::setenv("TMPDIR", folder.c_str(), 1);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const fs::path corpusFile = bench::CorpusSourceFile();

  fs::path big = folder / "big.pdf";
  const size_t bigPages = 2340;
  if (argc > 1) {
    big = argv[1];
  } else if (!bench::MakeBigPdf(big, 20)) {
    std::fprintf(stderr, "cannot build the large PDF\n");
    return 1;
  }

  std::printf("\nsingle pages of %s (%zu pages)\n", big.c_str(), bigPages);
  const Measured ours = Ours(self, big, folder / "ours", bigPages);
  Line("engine (SplitIntoPagesStart)", ours, bigPages);
  fs::create_directories(folder / "qpdf");
  const Measured qpdf =
      Theirs({"qpdf", "--split-pages", big.string(), (folder / "qpdf" / "page.pdf").string()},
             folder / "qpdf", bigPages);
  Line("qpdf --split-pages", qpdf, bigPages);
  fs::create_directories(folder / "pdfseparate");
  const Measured separate = Theirs(
      {"pdfseparate", big.string(), (folder / "pdfseparate" / "page-%d.pdf").string()},
      folder / "pdfseparate", bigPages);
  Line("pdfseparate", separate, bigPages);

  std::printf("\nratios (time of the other tool / ours; above 1: ours is faster)\n");
  if (ours.status == 0 && qpdf.status == 0) {
    std::printf("  qpdf / ours:        %.2f\n", qpdf.seconds / ours.seconds);
    std::printf("  peak memory, qpdf / ours: %.2f\n",
                static_cast<double>(qpdf.peakKb) / static_cast<double>(ours.peakKb));
  }
  if (ours.status == 0 && separate.status == 0) {
    std::printf("  pdfseparate / ours: %.2f\n", separate.seconds / ours.seconds);
  }

  // Copies of the 117-page file: no purge, then one, two and four purges of the source.
  std::printf("\nour peak memory by page count (the source is purged every 1000 pages)\n");
  bool allOurs = ours.status == 0;
  for (const int copies : {1, 5, 10, 20, 40}) {
    const size_t pages = 117 * static_cast<size_t>(copies);
    Measured measured = ours;
    if (copies != 20) {
      fs::path input = corpusFile;
      if (copies > 1) {
        input = folder / "copies.pdf";
        if (!bench::MakeBigPdf(input, copies)) return 1;
      }
      measured = Ours(self, input, folder / "sized", pages);
      if (copies > 1) fs::remove(input);
    }
    allOurs = allOurs && measured.status == 0;
    Line("engine, " + std::to_string(pages) + " pages", measured, pages);
  }

  fs::remove_all(folder);
  return allOurs ? 0 : 1;
}
