// Helpers of the stream and object tests: files behind streams, and a look at what was
// reported to the status log.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/stream/sb.h"
#include "tests/support/fixtures.h"

namespace sbtest {

// Writes bytes to path and opens a stream on the file with the given open flags.
inline SBStream OpenStreamOn(const std::string& path, const std::string& bytes,
                             uint32_t flags = kPFRead) {
  testsupport::WriteFile(path, bytes);
  PFFile file = nullptr;
  if (PFOpenFile(path.c_str(), &file, flags, 0) != 0) return nullptr;
  SBStream stream = nullptr;
  if (SBOpenStream(file, &stream) != 0) {
    PFCloseFile(file);
    return nullptr;
  }
  return stream;
}

// Keeps reports quiet and collects them in a status log of its own.
class ReportCapture {
 public:
  ReportCapture() : silent_(gSilentMode.load()) {
    gSilentMode = 1;
    OpenStatusLog(dir_.File("status.log").c_str());
  }
  ~ReportCapture() {
    CloseStatusLog();
    gSilentMode = silent_;
  }
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;

  std::string Text() const { return testsupport::ReadFile(dir_.File("status.log")); }
  bool Reported(ErrorNumber code) const {
    return Text().find("(" + std::to_string(code) + ")  from source code") != std::string::npos;
  }

 private:
  testsupport::TempDir dir_;
  int32_t silent_;
};

}  // namespace sbtest
