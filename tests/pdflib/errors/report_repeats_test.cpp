// Repeated reports within a run's scope: written a few times, then counted, then one line
// saying how many were left out; outside a scope, and once a person has answered, all written.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "pdflib/errors/error_dialog.h"
#include "platform/ui/ui_headless.h"
#include "tests/pdflib/errors/status_log_capture.h"

namespace report_repeats_test {

const std::string kRecord =
    "\r\nError: Pages tree is malformed (11001)  from source code page_tree.cpp line 7\r\n"
    "The tree ends.  \r\n\r\n";
const std::string kOther = "\r\nError: Malformed object (702)  from source code copy.cpp line 9\r\n"
                           "  \r\n\r\n";

void ReportTree() {
  ReportErrorDetailedAnsi(11001, nullptr, 7, "src/page_tree.cpp", "The tree ends.", nullptr,
                          nullptr, nullptr, nullptr, nullptr);
}
void ReportOther() { ReportError(702, 9, "copy.cpp"); }

std::string Times(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

std::string LeftOut(int count, const std::string& what) {
  return "\r\nWarning: " + std::to_string(count) + " more of this report left out: " + what +
         "\r\n";
}
std::string LeftOut(int count, const std::string& other, const std::string& what) {
  return "\r\nWarning: " + std::to_string(count) + " more of this report, " + other +
         " left out: " + what + "\r\n";
}
const std::string kTreeSummary =
    "Error: Pages tree is malformed (11001)  from source code page_tree.cpp line 7  The tree ends.";
const std::string kOtherSummary = "Error: Malformed object (702)  from source code copy.cpp line 9";

TEST(ReportRepeats, WithinAScopeARepeatIsWrittenAFewTimesThenCounted) {
  SilentModeScope silent(1);
  const int previous = SetReportsToStandardError(1);
  StatusLogCapture log;
  ::testing::internal::CaptureStderr();
  {
    ReportRepeatScope scope;
    // Two reports over and over, one after the other, as a loop meets them page after page.
    for (int i = 0; i < 40; ++i) {
      ReportTree();
      ReportOther();
    }
    EXPECT_TRUE(ReportedOnThisThread(702));  // left out, but still known as reported
    {
      ReportRepeatScope inner;  // a nested scope's end writes nothing yet
    }
    EXPECT_EQ(log.Content(), Times(kRecord + kOther, kReportRepeatsWritten));
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  SetReportsToStandardError(previous);
  EXPECT_EQ(log.Content(), Times(kRecord + kOther, kReportRepeatsWritten) +
                               LeftOut(40 - kReportRepeatsWritten, kTreeSummary) +
                               LeftOut(40 - kReportRepeatsWritten, kOtherSummary));
  // Standard error gets what the log gets, in its own shape.
  EXPECT_NE(err.find("Warning: 35 more of this report left out: " + kTreeSummary + "\n"),
            std::string::npos)
      << err;
  size_t heads = 0;
  for (size_t at = err.find("Error: Pages tree"); at != std::string::npos;
       at = err.find("Error: Pages tree", at + 1)) {
    ++heads;
  }
  EXPECT_EQ(heads, static_cast<size_t>(kReportRepeatsWritten) + 1);  // and once in the summary
}

// A helper given the context of a run whose repeats are counted counts its own, and says how
// many it left out when its scope ends; given a context without a scope it writes every one.
TEST(ReportRepeats, AHelperCountsItsRepeatsWhenItsCallerDoes) {
  SilentModeScope silent(1);
  StatusLogCapture log;
  ReportThreadContext counted;
  {
    ReportRepeatScope scope;
    counted = ReportTakeThreadContext();
  }
  ReportThreadContext plain = ReportTakeThreadContext();
  for (ReportThreadContext* context : {&counted, &plain}) {
    std::thread([context] {
      const ReportHelperScope scope(*context);
      for (int i = 0; i < 8; ++i) ReportTree();
    }).join();
  }
  EXPECT_EQ(log.Content(), Times(kRecord, kReportRepeatsWritten) +
                               LeftOut(8 - kReportRepeatsWritten, kTreeSummary) +
                               Times(kRecord, 8));
}

TEST(ReportRepeats, OutsideAScopeAndWithDifferentWordsEveryReportIsWritten) {
  SilentModeScope silent(1);
  StatusLogCapture log;
  for (int i = 0; i < 3 * kReportRepeatsWritten; ++i) ReportTree();
  EXPECT_EQ(log.Content(), Times(kRecord, 3 * kReportRepeatsWritten));

  StatusLogCapture scoped;
  {
    ReportRepeatScope scope;
    for (int i = 0; i < 3 * kReportRepeatsWritten; ++i) {
      const std::string words(static_cast<size_t>(i + 1), 'x');
      ReportErrorDetailedAnsi(11001, nullptr, 7, "page_tree.cpp", "page", words.c_str(), nullptr,
                              nullptr, nullptr, nullptr);
    }
    // The same report from another source line is another report.
    for (int line = 1; line <= 3 * kReportRepeatsWritten; ++line) {
      ReportErrorDetailedAnsi(11001, nullptr, line, "page_tree.cpp", "the same", nullptr,
                              nullptr, nullptr, nullptr, nullptr);
    }
  }
  EXPECT_EQ(scoped.Content().find("left out"), std::string::npos);
  size_t records = 0;
  for (size_t at = scoped.Content().find("(11001)"); at != std::string::npos;
       at = scoped.Content().find("(11001)", at + 1)) {
    ++records;
  }
  EXPECT_EQ(records, static_cast<size_t>(6 * kReportRepeatsWritten));
}

// A report that names another page (or object) each time is the same report: the first ones
// are written as they are, the rest counted; so are the warnings a loop notes page after page.
TEST(ReportRepeats, ARepeatWithOtherNumbersIsARepeat) {
  SilentModeScope silent(1);
  const int previous = SetReportsToStandardError(1);
  StatusLogCapture log;
  ::testing::internal::CaptureStderr();
  {
    ReportRepeatScope scope;
    for (int page = 1; page <= 40; ++page) {
      const std::string detail = "page " + std::to_string(page) + " (object " +
                                 std::to_string(page * 10) + ")";
      ReportErrorDetailedAnsi(11001, nullptr, 7, "page_tree.cpp", "The page is missing.",
                              detail.c_str(), nullptr, nullptr, nullptr, nullptr);
      NoteWarning(("The text of this page could not be read:  page " + std::to_string(page))
                      .c_str());
    }
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  SetReportsToStandardError(previous);
  std::string expected;
  for (int page = 1; page <= kReportRepeatsWritten; ++page) {
    expected += "\r\nError: Pages tree is malformed (11001)  from source code page_tree.cpp line "
                "7\r\nThe page is missing.  page " +
                std::to_string(page) + " (object " + std::to_string(page * 10) + ")\r\n\r\n";
    expected += "\r\nWarning: The text of this page could not be read:  page " +
                std::to_string(page) + "\r\n";
  }
  expected += LeftOut(40 - kReportRepeatsWritten, "with other numbers,",
                      "Error: Pages tree is malformed (11001)  from source code page_tree.cpp "
                      "line 7  The page is missing. page 1 (object 10)");
  expected += LeftOut(40 - kReportRepeatsWritten, "with other numbers,",
                      "The text of this page could not be read:  page 1");
  EXPECT_EQ(log.Content(), expected);
  EXPECT_NE(err.find("Warning: 35 more of this report, with other numbers, left out: The text "
                     "of this page could not be read:  page 1\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(err.find("page 6"), std::string::npos) << err;
}

// A muted report leaves no trace: not written, not the thread's, not the first error.
TEST(ReportRepeats, AMutedReportIsDropped) {
  SilentModeScope silent(1);
  StatusLogCapture log;
  ReportedNumbersReset();
  {
    const ReportMuteScope mute;
    ReportTree();
  }
  EXPECT_EQ(log.Content(), "");
  EXPECT_FALSE(ReportedOnThisThread(11001));
  ReportTree();
  EXPECT_EQ(log.Content(), kRecord);
  EXPECT_TRUE(ReportedOnThisThread(11001));
}

// Each report a person answers is one more answer, never left out.
TEST(ReportRepeats, AReportAnsweredInADialogIsNeverLeftOut) {
  SilentModeScope silent(0);
  int dialogs = 0;
  UIRegisterDialogTemplate(nullptr,
                           GetErrorReportDialogTemplate(ErrorReportDialogStyle::kCommandLineApp));
  UIScopedHeadlessScript script({[&](UIWindow w, UIModule, int32_t) {
                                   ++dialogs;
                                   UIPressButton(w, kErrorItemButton1);
                                 },
                                 {},
                                 {}});
  StatusLogCapture log;
  {
    ReportRepeatScope scope;
    for (int i = 0; i < 3 * kReportRepeatsWritten; ++i) ReportTree();
  }
  EXPECT_EQ(dialogs, 3 * kReportRepeatsWritten);
  EXPECT_EQ(log.Content(), Times(kRecord, 3 * kReportRepeatsWritten));
  UIUnregisterDialogTemplate(nullptr, kErrorReportDialogId);
}

}  // namespace report_repeats_test
