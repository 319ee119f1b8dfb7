// Fuzz target of the document layer: the input is opened as a PDF document, its outline is
// scanned and bookmarks chosen as the bookmark split chooses them, its first pages (up to three)
// are appended with their links into a new document, the destinations of their link
// annotations are resolved, and the new document is measured and saved to a file. Nothing may
// crash, hang or leave tracked memory behind.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/split/bookmarks.h"
#include "fuzz/fuzz_support.h"
#include "pdflib/actions/destinations.h"
#include "pdflib/docstruct/named_dest_copy.h"
#include "pdflib/docstruct/page_moving.h"
#include "pdflib/document/doc.h"
#include "pdflib/document/funnel.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"

namespace {

constexpr int32_t kMaxPages = 3;

// One temporary file per process and purpose, rewritten for every run.
struct TempPaths {
  std::string input = FuzzMakeTempFile("fuzz_documents_in");
  std::string output = FuzzMakeTempFile("fuzz_documents_out");
};

const TempPaths& Paths() {
  static const TempPaths paths;
  return paths;
}

SBAtom Atom(DobDoc document, const char* text) {
  SBAtom atom = 0;
  SBAtomFromName(DobDocGetStream(document), &atom, text, SRC_LINE_FILE);
  return atom;
}

// Resolves what the link annotations of one source page point at.
void ResolveLinks(DobDoc source, int32_t index) {
  dsPage page = nullptr;
  if (DSAcquirePage(source, index, &page) != 0) {
    if (page != nullptr) DSReleasePage(page);
    return;
  }
  MMHeap heap = nullptr;
  DobObject* entry = nullptr;
  DobObject* annots = nullptr;
  int32_t length = 0;
  if (DobDocGetPagesHeap(source, &heap) == 0 && DSGetPageDict(page, &entry) == 0 &&
      DobDictGet(entry, Atom(source, "Annots"), &annots, heap, source) == 0 &&
      annots != nullptr && DobArrayGetLength(annots, &length, heap, source) == 0) {
    for (int32_t i = 0; i < length && i < 64; ++i) {
      DobObject* annot = nullptr;
      if (DobArrayGet(annots, i, &annot, heap, source) != 0) continue;
      for (const char* key : {"Dest", "A"}) {
        DobObject* target = nullptr;
        if (DobDictGet(annot, Atom(source, key), &target, heap, source) != 0) continue;
        if (target == nullptr) continue;
        DAClassifyDestination(target, heap, source);
        int32_t pageIndex = 0;
        DAGetDestinationPageIndex(target, &pageIndex, heap, source);
      }
    }
  }
  DSReleasePage(page);
}

void SaveFragment(DobDoc fragment) {
  const char* path = Paths().output.c_str();
  unlink(path);
  PFFile file = nullptr;
  if (PFCreateFileFromPath(path, 1, 0) != 0 || PFOpenFile(path, &file, kPFWrite, 0) != 0 ||
      DobDocSetOutputFile(file, fragment) != 0) {
    if (file != nullptr) PFCloseFile(file);
    DobDocClose(fragment, 1);
    return;
  }
  DobDocSave(fragment);
  DobDocClose(fragment, 1);
}

// The bookmark split's outline scan and its choice of items at a few level ranges.
void ScanOutline(DobDoc source) {
  std::vector<SplitByBookmarkItem> items;
  if (SplitByBookmarkScanOutlines(source, &items) != 0) return;
  for (const auto& [lowest, highest] : {std::pair{1, 1}, std::pair{1, 9999}, std::pair{2, 2}}) {
    for (int32_t index : SplitByBookmarkSelect(items, lowest, highest)) {
      std::string narrow;
      std::u16string wide;
      int isWide = 0;
      SplitByBookmarkMakeName(items[static_cast<size_t>(index)].title, &narrow, &wide, &isWide);
    }
  }
}

void RunOnce(DobDoc source) {
  ScanOutline(source);
  int32_t pages = 0;
  if (DSGetPageCount(source, &pages) != 0) return;
  if (pages > kMaxPages) pages = kMaxPages;
  DobDoc fragment = nullptr;
  if (DobDocNew(&fragment) != 0) return;
  if (DobDocConnectFunnel(source, fragment) != 0) {
    DobDocClose(fragment, 1);
    return;
  }
  auto* map = static_cast<DAPageLinkMap*>(std::malloc(sizeof(DAPageLinkMap)));
  if (map == nullptr) std::abort();
  DAPageLinkMapInit(map);
  const ErrorNumber appended = DSAppendPages(fragment, kDSAppendAtEnd, source, 0, pages, nullptr,
                                             0, 0, 0, kDSLinksAndMap, map);
  // The fragment's own named destinations, through the walk of the source's tree.
  DSCopyNamedDests(source, fragment, map);
  DAPageLinkMapCloseFragment(map, Paths().output.c_str(), 0, fragment);
  DobDocDisconnectFunnel(source, fragment);
  for (int32_t i = 0; i < pages; ++i) ResolveLinks(source, i);
  if (appended == 0) {
    int64_t bytes = 0;
    DobDocMeasureSave(fragment, &bytes);
    SaveFragment(fragment);
  } else {
    DobDocClose(fragment, 1);
  }
  DAPageLinkMapFree(map);
  std::free(map);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInitOnce();
  const int32_t blocksBefore = MMGetBlockCount();
  SBStream stream = FuzzStreamOfInput(Paths().input, data, size);
  if (stream == nullptr) return 0;
  DobDoc source = nullptr;
  if (DobDocOpen(stream, &source, nullptr, 0, nullptr) == 0) {
    RunOnce(source);
    DobDocClose(source, 1);
  } else {
    SBCloseStream(stream);
  }
  FuzzAbortOnLeak(blocksBefore);
  return 0;
}
