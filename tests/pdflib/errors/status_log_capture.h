// Test helpers: a status log in a temporary folder, and silent mode for one scope.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "pdflib/errors/report.h"
#include "tests/support/fixtures.h"
#include "tests/support/scopes.h"

class StatusLogCapture {
 public:
  StatusLogCapture() : path_(dir_.File("status.log")) {
    EXPECT_EQ(OpenStatusLog(path_.c_str()), 0u);
  }
  ~StatusLogCapture() { CloseStatusLog(); }
  StatusLogCapture(const StatusLogCapture&) = delete;
  StatusLogCapture& operator=(const StatusLogCapture&) = delete;

  std::string Content() const { return testsupport::ReadFile(path_); }
  const std::string& path() const { return path_; }
  const testsupport::TempDir& dir() const { return dir_; }

 private:
  testsupport::TempDir dir_;
  std::string path_;
};

using testsupport::SilentModeScope;
