// The trace log opened into a file of a temporary folder for one scope, the file chosen as a
// person would choose it (through a scripted file chooser).
#pragma once

#include <optional>
#include <string>

#include "pdflib/util/trace_log.h"
#include "platform/ui/ui_headless.h"
#include "tests/support/fixtures.h"

namespace testsupport {

class TraceLogCapture {
 public:
  TraceLogCapture() : path_(dir_.File("trace.txt")) {
    UISetHeadlessScript({{}, {}, [path = path_](const UIFileDialog&) {
                           return std::optional<std::string>(path);
                         }});
    LogOpen("Trace", "trace.txt", nullptr);
  }
  ~TraceLogCapture() { Finish(); }
  TraceLogCapture(const TraceLogCapture&) = delete;
  TraceLogCapture& operator=(const TraceLogCapture&) = delete;

  // Closes the log (once) and hands back everything written to it.
  std::string Finish() {
    if (!finished_) {
      LogClose();
      UIResetHeadlessScript();
      finished_ = true;
    }
    return ReadFile(path_);
  }

 private:
  TempDir dir_;
  std::string path_;
  bool finished_ = false;
};

}  // namespace testsupport
