/*
 * Supplies the shared helpers the benchmark programs call: library setup, exit codes, temporary
 * folders, timing, memory figures from /proc, and running a child program to measure it.
 * RunMeasured forks and execs a program, then collects its elapsed time, peak memory and exit
 * status. MakeBigPdf builds its input through RunMeasured, and InputOrBigPdf uses MakeBigPdf.
 * StartWithSource calls InitLibrary before OpenSource, so a driver needs only that one call.
 */
#include "bench/bench_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "pdflib/document/doc.h"
#include "pdflib/errors/report.h"
#include "pdflib/memory/mm.h"
#include "pdflib/stream/sb.h"

namespace bench {

// The path is the one this source had at compile time, so the result depends on where it was
// built, not on the working directory.
fs::path RepositoryRoot() { return fs::path(__FILE__).parent_path().parent_path(); }

fs::path SharedFolder() { return RepositoryRoot() / ".." / "shared"; }

fs::path CorpusSourceFile() {
  return SharedFolder() / "corpus" / "geotopo-117-pages-outlines.pdf";
}

void InitLibrary() {
  MMLeakInit();
  gSilentMode = 1;
}

// A zero low byte would read as success, so it becomes 1: a result of 0x200 exits with 1, and
// 0x203 exits with 3.
int ExitStatus(ErrorNumber result) {
  if (result == 0) return 0;
  std::fprintf(stderr, "failed: %lu\n", static_cast<unsigned long>(result));
  const int low = static_cast<int>(result & 0xff);
  return low != 0 ? low : 1;
}

fs::path MakeTempFolder(const char* name) {
  // mkdtemp replaces the trailing XXXXXX in place, so the string's buffer must stay writable and
  // end in exactly that suffix.
  std::string folder = std::string("/tmp/") + name + "-XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr) return {};
  return folder;
}

double Seconds(Clock::duration duration) {
  return std::chrono::duration<double>(duration).count();
}

long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // rfind at position 0 tests for a prefix. atol skips the spaces after the field name and stops
    // at " kB".
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  }
  return -1;
}

Measured RunMeasured(const std::vector<std::string>& arguments, bool quiet) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  Measured measured;
  std::fflush(nullptr);  // the child must not write our buffered output again
  const Clock::time_point start = Clock::now();
  const pid_t child = ::fork();
  if (child < 0) return measured;
  if (child == 0) {
    if (quiet) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execvp(argv[0], argv.data());
    // 127 marks a failed exec. _exit skips the parent's exit handlers and stdio buffers copied
    // into the child.
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child) return measured;
  measured.seconds = Seconds(Clock::now() - start);
  measured.peakKb = usage.ru_maxrss;
  // A child killed by a signal reports -1, the same as a failed fork or wait.
  measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return measured;
}

bool MakeBigPdf(const fs::path& out, int copies) {
  const fs::path tool = SharedFolder() / "tools" / "make-big-pdf.py";
  return RunMeasured({"/usr/bin/python3", tool.string(), out.string(), std::to_string(copies)},
                     false)
             .status == 0;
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

DobDoc StartWithSource(const char* path) {
  InitLibrary();
  DobDoc document = nullptr;
  if (!OpenSource(path, &document)) {
    std::fprintf(stderr, "cannot open %s\n", path);
    return nullptr;
  }
  return document;
}

std::string InputOrBigPdf(int argc, char** argv, const fs::path& folder) {
  if (argc > 1) return argv[1];
  const std::string input = (folder / "big.pdf").string();
  std::printf("building %s ...\n", input.c_str());
  if (MakeBigPdf(input, 20)) return input;
  std::fprintf(stderr, "cannot build the large PDF\n");
  return {};
}

}  // namespace bench
