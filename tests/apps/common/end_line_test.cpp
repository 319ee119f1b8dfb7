// The line every program ends with on standard error when a number ended it, and the end at once
// that says it last.
#include "apps/common/end_line.h"

#include <gtest/gtest.h>

#include <string>

#include "apps/common/job_ending.h"
#include "pdflib/errors/report.h"

namespace end_line_test {

// Each case starts with no error reported in the process, quietly.
class EndLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gFirstErrorCode.store(0);
    silent_ = gSilentMode.exchange(1);
    toStandardError_ = SetReportsToStandardError(0);
  }
  void TearDown() override {
    gSilentMode.store(silent_);
    SetReportsToStandardError(toStandardError_);
    gFirstErrorCode.store(0);
  }

 private:
  int32_t silent_ = 0;
  int toStandardError_ = 0;
};

// What the first report kept (the file that failed, what was refused) names the first error's
// number only; any other number gets its own text and the input.
TEST_F(EndLineTest, WhatTheFirstReportKeptBelongsToItsNumberOnly) {
  ReportFileError(kErrIO, __LINE__, "a.cpp", "output", "out/a_7.pdf", "No space left on device",
                  "No space left on device");
  struct Case {
    ErrorNumber number;
    const char* input;
    const char* line;
  };
  const Case cases[] = {
      {kErrIO, "in.pdf",
       "quorvexcl: error 403: IO Error (output: out/a_7.pdf): No space left on device"},
      {kErrUserCancel, "in.pdf", "quorvexcl: error 104: User pressed cancel. (input: in.pdf)"},
      {kErrUserCancel, "", "quorvexcl: error 104: User pressed cancel."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramLastLine("quorvexcl", c.number, c.input), c.line);
  }
  gFirstErrorCode.store(0);
  ReportRefusal(kErrNotImplemented, __LINE__, "b.cpp",
                "Cross-reference streams are not supported.", "", "");
  EXPECT_EQ(ProgramLastLine("quorvexviewer", kErrNotImplemented, "x.pdf"),
            "quorvexviewer: error 103: Cross-reference streams are not supported (input: x.pdf)");
  EXPECT_EQ(ProgramLastLine("quorvexviewer", kErrUserCancel, ""),
            "quorvexviewer: error 104: User pressed cancel.");
}

// A program ended at once by a signal says so last, with its own name: the viewer and the demo
// (no jobs), and the windowed program (its jobs' fragments first). Run in child processes, which
// they end.
TEST_F(EndLineTest, AnEndAtOnceSaysTheErrorLineLast) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(_exit(SayEndedAtOnce("quorvexviewer")), ::testing::ExitedWithCode(104),
              "^quorvexviewer: error 104: User pressed cancel\\.\n$");
  EXPECT_EXIT(_exit(SayEndedAtOnce("quorvexdemo")), ::testing::ExitedWithCode(104),
              "^quorvexdemo: error 104: User pressed cancel\\.\n$");
  EXPECT_EXIT(_exit(EndAtOnceStatus("quorvexgui", "")), ::testing::ExitedWithCode(104),
              "Ended at once: [^\n]*\nquorvexgui: error 104: User pressed cancel\\.\n$");
}

}  // namespace end_line_test
