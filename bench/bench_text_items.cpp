// Benchmark of page parsing: every page of the 117-page corpus file, and of the 2340-page file
// built from it at run time, is parsed into text items (each page acquired, parsed, its items
// counted, released). pdftotext extracts the text of the same files for comparison.
//
// usage: bench_text_items [FILE.pdf ...]   (default: the two files above)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "pdflib/content/cp_context.h"
#include "pdflib/content/text_items.h"
#include "pdflib/document/doc.h"

namespace {

using bench::Clock;
using bench::Seconds;
namespace fs = std::filesystem;

struct Result {
  int32_t pages = 0;
  int32_t failed = 0;
  long items = 0;
  long units = 0;
  double seconds = 0;
};

// Opens the file and parses every page, in order, as the text extraction does.
Result ParseAllPages(const std::string& path) {
  Result result;
  const Clock::time_point start = Clock::now();
  DobDoc document = nullptr;
  if (!bench::OpenSource(path, &document)) {
    result.failed = -1;
    return result;
  }
  DSGetPageCount(document, &result.pages);
  for (int32_t i = 0; i < result.pages; ++i) {
    dsPage page = nullptr;
    if (DSAcquirePage(document, i, &page) != 0 || CPParsePage(document, page) != 0) {
      ++result.failed;
    } else {
      int32_t count = 0;
      CPGetPageMarkingObjectCount(page, &count);
      result.items += count;
      for (int32_t k = 0; k < count; ++k) {
        CPMarkingObject* item = nullptr;
        if (CPGetPageMarkingObject(page, k, &item) == 0 && item != nullptr) {
          result.units += CPMarkingObjectTextUnits(item);
        }
      }
    }
    if (page != nullptr) DSReleasePage(page);
  }
  DobDocClose(document, 1);
  result.seconds = Seconds(Clock::now() - start);
  return result;
}

// pdftotext over the whole file into a file of the temporary folder; negative when it failed.
double Pdftotext(const std::string& path, const fs::path& output) {
  const bench::Measured measured =
      bench::RunMeasured({"pdftotext", "-q", path, output.string()}, true);
  return measured.status == 0 ? measured.seconds : -1.0;
}

}  // namespace

int main(int argc, char** argv) {
  bench::InitLibrary();
  const fs::path folder = bench::MakeTempFolder("bench_text_items");
  if (folder.empty()) return 1;

  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) inputs.push_back(argv[i]);
  if (inputs.empty()) {
    inputs.push_back(bench::CorpusSourceFile().string());
    const std::string big = (folder / "big.pdf").string();
    std::printf("building %s ...\n", big.c_str());
    if (!bench::MakeBigPdf(big, 20)) {
      std::fprintf(stderr, "cannot build the large PDF\n");
      fs::remove_all(folder);
      return 1;
    }
    inputs.push_back(big);
  }

  int status = 0;
  for (const std::string& input : inputs) {
    const Result ours = ParseAllPages(input);
    if (ours.failed < 0) {
      std::fprintf(stderr, "cannot open %s\n", input.c_str());
      status = 1;
      continue;
    }
    if (ours.failed > 0) status = 1;
    const double theirs = Pdftotext(input, folder / "pdftotext.txt");
    const double ourRate = ours.seconds > 0 ? ours.pages / ours.seconds : 0;
    std::printf("%s\n", fs::path(input).filename().c_str());
    std::printf("  pages: %ld (%ld failed), %ld text items, %ld units\n",
                static_cast<long>(ours.pages), static_cast<long>(ours.failed), ours.items,
                ours.units);
    std::printf("  parse into text items: %.3f s, %.1f pages/s\n", ours.seconds, ourRate);
    if (theirs >= 0) {
      const double theirRate = theirs > 0 ? ours.pages / theirs : 0;
      std::printf("  pdftotext: %.3f s, %.1f pages/s\n", theirs, theirRate);
      std::printf("  ratio (our time / pdftotext time): %.2f\n",
                  theirs > 0 ? ours.seconds / theirs : 0.0);
    } else {
      std::printf("  pdftotext failed or is missing\n");
    }
  }
  std::printf("memory: %ld kB peak resident\n", bench::StatusKilobytes("VmHWM:"));
  fs::remove_all(folder);
  return status;
}
