// Fuzz target of the document layer: the input is opened as a PDF document, its first pages
// (up to three) are appended with their links into a new document, the destinations of their
// link annotations are resolved, and the new document is saved to a file. Nothing may crash,
// hang or leave tracked memory behind.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "pdflib/actions/destinations.h"
#include "pdflib/docstruct/page_moving.h"
#include "pdflib/document/doc.h"
#include "pdflib/document/funnel.h"
#include "pdflib/errors/report.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"

namespace {

constexpr int32_t kMaxPages = 3;

// One temporary file per process and purpose, rewritten for every run.
std::string MakeTempPath(const char* purpose) {
  const char* folder = std::getenv("TMPDIR");
  std::string name = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/" +
                     purpose + "-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) std::abort();
  close(fd);
  return name;
}

struct TempPaths {
  std::string input = MakeTempPath("fuzz_documents_in");
  std::string output = MakeTempPath("fuzz_documents_out");
};

const TempPaths& Paths() {
  static const TempPaths* paths = [] {
    static TempPaths made;
    std::atexit([] {
      unlink(Paths().input.c_str());
      unlink(Paths().output.c_str());
    });
    return &made;
  }();
  return *paths;
}

bool WriteInput(const uint8_t* data, size_t size) {
  const int fd = open(Paths().input.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0) return false;
  size_t written = 0;
  while (written < size) {
    const ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  close(fd);
  return written == size;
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

void RunOnce(DobDoc source) {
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
  DAPageLinkMapCloseFragment(map, Paths().output.c_str(), 0, fragment);
  DobDocDisconnectFunnel(source, fragment);
  for (int32_t i = 0; i < pages; ++i) ResolveLinks(source, i);
  if (appended == 0) {
    SaveFragment(fragment);
  } else {
    DobDocClose(fragment, 1);
  }
  DAPageLinkMapFree(map);
  std::free(map);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialised = [] {
    MMLeakInit();
    gSilentMode = 1;  // reports go nowhere: no dialog, no status log
    return true;
  }();
  (void)initialised;
  if (!WriteInput(data, size)) return 0;
  const int32_t blocksBefore = MMGetBlockCount();
  PFFile file = nullptr;
  if (PFOpenFile(Paths().input.c_str(), &file, kPFRead, 0) != 0) return 0;
  SBStream stream = nullptr;
  if (SBOpenStream(file, &stream) != 0) {
    PFCloseFile(file);
    return 0;
  }
  DobDoc source = nullptr;
  if (DobDocOpen(stream, &source, nullptr, 0, nullptr) == 0) {
    RunOnce(source);
    DobDocClose(source, 1);
  } else {
    SBCloseStream(stream);
  }
  // Tracked memory left behind is a leak of the code under test.
  if (MMGetBlockCount() != blocksBefore) std::abort();
  return 0;
}
