// Benchmark of the split into single pages: a large real PDF (built at run time from the shared
// corpus unless one is given) is opened and every page is appended into a document of its own,
// saved into a temporary folder. The same file is then split by qpdf for comparison.
//
// usage: bench_split_pages [FILE.pdf]
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pdflib/docstruct/page_moving.h"
#include "pdflib/document/doc.h"
#include "pdflib/document/funnel.h"
#include "pdflib/errors/report.h"
#include "pdflib/memory/mm.h"
#include "pdflib/stream/sb.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The repository's root, from where this source lies.
fs::path RepositoryRoot() { return fs::path(__FILE__).parent_path().parent_path(); }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Resident memory in kilobytes, now and at its peak.
long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  }
  return -1;
}

double Seconds(Clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

bool OpenSource(const std::string& path, DobDoc* documentOut) {
  PFFile file = nullptr;
  SBStream stream = nullptr;
  if (PFOpenFile(path.c_str(), &file, kPFRead, 0) != 0) return false;
  if (SBOpenStream(file, &stream) != 0) {
    PFCloseFile(file);
    return false;
  }
  if (DobDocOpen(stream, documentOut, nullptr, 0, nullptr) != 0) {
    SBCloseStream(stream);
    return false;
  }
  return true;
}

// One page into a new document saved at path, as the fragment writer does it.
ErrorNumber WritePage(DobDoc source, int32_t index, const std::string& path) {
  DobDoc fragment = nullptr;
  ErrorNumber err = DobDocNew(&fragment);
  if (err != 0) return err;
  err = DobDocConnectFunnel(source, fragment);
  if (err == 0) {
    err = DSAppendPages(fragment, kDSAppendAtEnd, source, index, 1, nullptr, 0, 0, 0,
                        kDSLinksNone, nullptr);
    DobDocDisconnectFunnel(source, fragment);
  }
  PFFile file = nullptr;
  if (err == 0) err = PFCreateFileFromPath(path.c_str(), 1, 0);
  if (err == 0) err = PFOpenFile(path.c_str(), &file, kPFWrite, 0);
  if (err == 0) err = DobDocSetOutputFile(file, fragment);
  if (err == 0) err = DobDocSave(fragment);
  const ErrorNumber closed = DobDocClose(fragment, 1);
  return err != 0 ? err : closed;
}

}  // namespace

int main(int argc, char** argv) {
  MMLeakInit();
  gSilentMode = 1;
  char folderTemplate[] = "/tmp/bench_split_pages-XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) return 1;
  const fs::path folder = folderTemplate;

  std::string input;
  if (argc > 1) {
    input = argv[1];
  } else {
    input = (folder / "big.pdf").string();
    const fs::path tool = RepositoryRoot() / ".." / "shared" / "tools" / "make-big-pdf.py";
    std::printf("building %s ...\n", input.c_str());
    std::fflush(stdout);
    if (std::system(("/usr/bin/python3 " + Quoted(tool.string()) + " " + Quoted(input)).c_str()) !=
        0) {
      std::fprintf(stderr, "cannot build the large PDF\n");
      return 1;
    }
  }

  const long rssBefore = StatusKilobytes("VmRSS:");
  const Clock::time_point start = Clock::now();
  DobDoc source = nullptr;
  if (!OpenSource(input, &source)) {
    std::fprintf(stderr, "cannot open %s\n", input.c_str());
    return 1;
  }
  int32_t pages = 0;
  DSGetPageCount(source, &pages);
  const fs::path ours = folder / "ours";
  fs::create_directory(ours);
  int failed = 0;
  for (int32_t i = 0; i < pages; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "page_%05ld.pdf", static_cast<long>(i + 1));
    if (WritePage(source, i, (ours / name).string()) != 0) ++failed;
  }
  DobDocClose(source, 1);
  const double ourSeconds = Seconds(Clock::now() - start);
  const long rssPeak = StatusKilobytes("VmHWM:");

  const fs::path theirs = folder / "qpdf";
  fs::create_directory(theirs);
  const Clock::time_point qpdfStart = Clock::now();
  const int qpdfStatus = std::system(("qpdf --split-pages " + Quoted(input) + " " +
                                      Quoted((theirs / "page.pdf").string()))
                                         .c_str());
  const double qpdfSeconds = Seconds(Clock::now() - qpdfStart);

  const double ourRate = ourSeconds > 0 ? pages / ourSeconds : 0;
  const double qpdfRate = qpdfSeconds > 0 ? pages / qpdfSeconds : 0;
  std::printf("pages: %ld (%d failed)\n", static_cast<long>(pages), failed);
  std::printf("split into single pages: %.2f s, %.1f pages/s\n", ourSeconds, ourRate);
  std::printf("memory: %ld kB resident before, %ld kB peak\n", rssBefore, rssPeak);
  if (qpdfStatus == 0) {
    std::printf("qpdf --split-pages: %.2f s, %.1f pages/s\n", qpdfSeconds, qpdfRate);
    std::printf("ratio (ours / qpdf): %.2f\n", qpdfRate > 0 ? ourRate / qpdfRate : 0.0);
  } else {
    std::printf("qpdf --split-pages failed (status %d)\n", qpdfStatus);
  }
  fs::remove_all(folder);
  return failed == 0 ? 0 : 1;
}
