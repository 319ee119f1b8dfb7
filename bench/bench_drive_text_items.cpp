// Benchmark driver: every page of the input parsed into text items (acquired, parsed, its items
// and their text units counted, released), as the text extraction walks a document. It writes
// no text: the output folder gets one line with the counts, so the runner can check the run.
//
// usage: bench_drive_text_items INPUT.pdf OUTPUT-FOLDER
#include <cstdio>
#include <string>

#include "bench/bench_support.h"
#include "pdflib/content/cp_context.h"
#include "pdflib/content/text_items.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/doc.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INPUT.pdf OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  DobDoc document = bench::StartWithSource(argv[1]);
  if (document == nullptr) return 1;
  int32_t pages = 0;
  ErrorNumber err = DSGetPageCount(document, &pages);
  long items = 0;
  long units = 0;
  for (int32_t i = 0; err == 0 && i < pages; ++i) {
    dsPage page = nullptr;
    err = DSAcquirePage(document, i, &page);
    if (err == 0) err = CPParsePage(document, page);
    if (err == 0) {
      int32_t count = 0;
      CPGetPageMarkingObjectCount(page, &count);
      items += count;
      for (int32_t k = 0; k < count; ++k) {
        CPMarkingObject* item = nullptr;
        if (CPGetPageMarkingObject(page, k, &item) == 0 && item != nullptr) {
          units += CPMarkingObjectTextUnits(item);
        }
      }
    }
    if (page != nullptr) DSReleasePage(page);
  }
  DobDocClose(document, 1);
  if (err != 0) return bench::ExitStatus(err);
  const std::string counts = std::string(argv[2]) + "/counts.txt";
  if (FILE* file = std::fopen(counts.c_str(), "w")) {
    std::fprintf(file, "%ld pages, %ld text items, %ld text units\n", static_cast<long>(pages),
                 items, units);
    std::fclose(file);
  }
  return 0;
}
