// Control-file split tests: a control file written by the test, run on the test's thread with a
// job of its own against a source of "Page k" pages.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/split/control_file.h"
#include "pdflib/stream/sb.h"
#include "tests/engine/split/split_fixture.h"

namespace controltest {

class ControlFileTest : public splittest::SplitTest {
 protected:
  // Writes the lines (each ended by "\n") as the job's control file.
  std::string WriteControl(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\n";
    return WriteControlBytes(bytes);
  }
  std::string WriteControlBytes(const std::string& bytes) {
    controlPath_ = Work() + "/control.txt";
    testsupport::WriteFile(controlPath_, bytes);
    return controlPath_;
  }

  // Runs the loop over the control file with the job (made on first use).
  ErrorNumber Run(DobDoc source, const std::string& folder) {
    if (job_ == nullptr) job_ = NewJob();
    std::snprintf(job_->secondPath, sizeof job_->secondPath, "%s", controlPath_.c_str());
    PFFile file = nullptr;
    EXPECT_EQ(PFOpenFile(controlPath_.c_str(), &file, kPFRead, 0), 0u);
    SBStream stream = nullptr;
    EXPECT_EQ(SBOpenStream(file, &stream), 0u);
    const ErrorNumber result = SplitByControlFileRun(source, stream, folder.c_str(), job_);
    SBCloseStream(stream);
    return result;
  }

  // The fixture opened anew, a new job, an empty output folder and a new status log.
  void FreshRun(const std::string& fixtureFile) {
    reports_.reset();  // its end closes the status log
    reports_ = std::make_unique<sbtest::ReportCapture>();
    std::filesystem::remove_all(Out());
    std::filesystem::create_directories(Out());
    OpenPath(splittest::Fixture(fixtureFile));
    job_ = NewJob();
    ASSERT_NE(job_, nullptr);
  }

  // "Page a\nPage b..." as the fragments of these source pages show it.
  static std::string PagesText(const std::vector<int>& pages) {
    std::string text;
    for (int page : pages) text += (text.empty() ? "" : "\n") + ("Page " + std::to_string(page));
    return text;
  }

  static bool HaveTools() {
    return doctest::HaveTool("qpdf") && doctest::HaveTool("pdftotext");
  }

  SplitJob* job_ = nullptr;
  std::string controlPath_;
};

}  // namespace controltest
