// Keeps what reports would write to standard error while it lives, so that a table of failures
// runs quietly; Said() gives it.
#pragma once

#include <string>

#include "pdflib/errors/report.h"

namespace testsupport {

class QuietReports {
 public:
  QuietReports() : before_(CollectStandardErrorReports(&said_)) {}
  ~QuietReports() { CollectStandardErrorReports(before_); }
  QuietReports(const QuietReports&) = delete;
  QuietReports& operator=(const QuietReports&) = delete;
  const std::string& Said() const { return said_; }

 private:
  std::string said_;
  std::string* before_;
};

}  // namespace testsupport
