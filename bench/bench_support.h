// What the benchmarks share: where the repository and the shared files lie, the large PDF
// built at run time, clocks, memory figures, opening a source document, and running another
// program as a measured child.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "pdflib/object/dob_object.h"

namespace bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The repository's root, from where the benchmark sources lie.
fs::path RepositoryRoot();
// The shared folder beside the repository (corpus and tools).
fs::path SharedFolder();
// The 117-page corpus file the large PDF is made of.
fs::path CorpusSourceFile();

// The library as every deliverable sets it up: tracked memory on, no dialogs.
void InitLibrary();

// A driver's exit status for a job's result number: its low byte, 1 when that is 0 for a
// failure; the number is also said on stderr.
int ExitStatus(ErrorNumber result);

// A new folder /tmp/<name>-XXXXXX; empty when none can be made.
fs::path MakeTempFolder(const char* name);

double Seconds(Clock::duration duration);

// A field of /proc/self/status in kilobytes ("VmRSS:" now, "VmHWM:" at the peak); -1 when
// missing.
long StatusKilobytes(const char* field);

struct Measured {
  int status = -1;  // exit status, -1 when the program did not run or end normally
  double seconds = 0;
  long peakKb = 0;  // the child's peak resident memory
};

// Runs the program with its arguments as a child, without a shell; quiet sends its output to
// /dev/null.
Measured RunMeasured(const std::vector<std::string>& arguments, bool quiet);

// Builds out from copies joined copies of the corpus file, with make-big-pdf.py.
bool MakeBigPdf(const fs::path& out, int copies);

// The file a benchmark works on: argv[1] when given, else the large PDF built into folder
// (empty, after a message, when it cannot be built).
std::string InputOrBigPdf(int argc, char** argv, const fs::path& folder);

// The document of the file at path, opened as the library opens any source; false when it
// cannot be.
bool OpenSource(const std::string& path, DobDoc* documentOut);

// A driver's start: the library set up (InitLibrary) and the source at path opened; nullptr,
// after "cannot open PATH" on stderr, when it cannot be.
DobDoc StartWithSource(const char* path);

}  // namespace bench
