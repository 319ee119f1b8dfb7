// The coordinate-file split over pages whose text cannot be read and over coordinate files the
// reader refuses: every failure is reported with its number and becomes the run's result; an
// unreadable page still goes into the fragment it belongs to, read as a page without text, and
// the split goes on.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/job/split_job_table.h"
#include "pdflib/errors/error_dialog.h"
#include "pdflib/errors/report.h"
#include "pdflib/memory/mm.h"
#include "tests/engine/split/coordinate_fixture.h"

namespace coordinate_failures_test {

using coordsplit::CoordinateSplitTest;
using coordsplit::kRect;
using coordsplit::Le;
using splittest::Count;
using splittest::FilesIn;
using splittest::Fixture;
using splittest::PageCount;
using FragmentMap = std::map<std::string, std::vector<int>>;

const std::string kSplitOnChange = "splitontextchange" + kRect + "\n";
const std::string kNameFromRect = "providefilename" + kRect + "\n";

// Labels inside the test rectangle and "Page k" below it, as the fixture's sources have them;
// the pages named in unreadable also draw a TJ array of more strings and numbers than the
// content parser's token stack holds, so their text cannot be read (pdftotext reads it).
std::string SourceWithUnreadablePages(const std::vector<std::string>& labels,
                                      const std::set<int>& unreadable) {
  std::string tooManyTokens = "BT /F1 12 Tf 72 500 Td [";
  for (int n = 0; n < 4100; ++n) tooManyTokens += "(x) 1 ";
  tooManyTokens += "] TJ ET\n";
  dstest::PdfText pdf;
  const int count = static_cast<int>(labels.size());
  splittest::AddPageTreeHead(pdf, count, "");
  for (int k = 1; k <= count; ++k) {
    const std::string& label = labels[static_cast<size_t>(k - 1)];
    std::string content;
    if (!label.empty()) content += "BT /F1 12 Tf 72 700 Td (" + label + ") Tj ET\n";
    if (unreadable.count(k) != 0) content += tooManyTokens;
    content += "BT /F1 12 Tf 72 600 Td (Page " + std::to_string(k) + ") Tj ET";
    const int object = splittest::PageObject(k);
    pdf.Object(object + 1, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                               content + "\nendstream");
    pdf.Object(object, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
                       "/Font << /F1 3 0 R >> >> /Contents " +
                           std::to_string(object + 1) + " 0 R >>");
  }
  return pdf.Build();
}

class CoordinateFailures : public CoordinateSplitTest {
 protected:
  void SetUp() override {
    CoordinateSplitTest::SetUp();
    gFirstErrorCode.store(0);
  }
  void TearDown() override {
    gFirstErrorCode.store(0);
    CoordinateSplitTest::TearDown();
  }

  std::string Log() const { return reports_->Text(); }
};

// Pages 2 and 3 cannot be read: their rectangle reads as empty, so they change the text after
// page 1 and form a fragment of their own; page 4 changes it again. The first is reported in
// full, the second in the status log; the run's result is the first one's number. Update mode
// brings the held fragments to their names the same way.
TEST_F(CoordinateFailures, UnreadablePagesGoIntoTheirFragmentsAndTheSplitGoesOn) {
  if (!HaveTools()) GTEST_SKIP() << "qpdf or pdftotext missing";
  const std::string bytes = SourceWithUnreadablePages({"A", "", "", "B", "B"}, {2, 3});
  for (uint32_t updateMode : {0u, 1u}) {
    SCOPED_TRACE(updateMode);
    std::filesystem::remove_all(Out());
    std::filesystem::create_directories(Out());
    testsupport::WriteFile(Work() + "/source.pdf", bytes);
    SplitJob* job = JobFor(Work() + "/source.pdf", kSplitOnChange + kNameFromRect);
    job->updateMode = updateMode;
    gFirstErrorCode.store(0);
    const size_t logBefore = Log().size();
    const int32_t blocks = MMGetBlockCount();
    EXPECT_EQ(SplitByCoordinateFileRun(job), kErrBadDrawingToken);
    EXPECT_EQ(MMGetBlockCount(), blocks);
    EXPECT_EQ(gFirstErrorCode.load(), kErrBadDrawingToken);
    EXPECT_EQ(coordsplit::Fragments(Out()),
              (FragmentMap{{"A.pdf", {1}}, {"source.pdf", {2, 3}}, {"B.pdf", {4, 5}}}));
    for (const std::string& name : FilesIn(Out())) {
      EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/" + name)) << name;
    }
    const std::string log = Log().substr(logBefore);
    EXPECT_EQ(Count(log, "(12004)  from source code"), 1u) << log;
    EXPECT_EQ(Count(log, kTextPageSplitWithoutText), 2u) << log;
    // The report names the source it is about, as every report of a split does.
    EXPECT_NE(log.find(std::string(kTextPageSplitWithoutText) + "  page 2  input: " + Work() +
                       "/source.pdf\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Warning: " + std::string(kTextPageSplitWithoutText) +
                       "  page 3 (12004)\r\n"),
              std::string::npos)
        << log;
  }
}

struct ReportingCase {
  const char* name;
  int32_t silent;
  int reportsToStandardError;
  bool dialogShown;  // a windowed program that can show the error report
  int dialogs;
  bool onStandardError;
};

// Pages 2 (damaged Flate data) and 3 (too many tokens) of the committed fixture cannot be read.
// Each is named once in the status log and, where reports go there, once on standard error; only
// the first may ask for an answer in a dialog, the later one never does.
TEST_F(CoordinateFailures, EachUnreadablePageIsNamedOnceOnStandardErrorAndInTheLog) {
  const ReportingCase cases[] = {
      {"quiet command line", 1, 1, false, 0, true},
      {"command line without a display", 0, 1, false, 0, true},
      {"windowed program", 0, 0, true, 1, false},
  };
  const std::string source = Fixture("unreadable-pages-2-and-3.pdf");
  const std::string page2 =
      std::string(kTextPageSplitWithoutText) + "  page 2  input: " + source;
  const std::string page3 = std::string(kTextPageSplitWithoutText) + "  page 3 (12004)";
  for (const ReportingCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Out());
    std::filesystem::create_directories(Out());
    testsupport::SilentModeScope silent(c.silent);
    const int reportsToStandardError = SetReportsToStandardError(c.reportsToStandardError);
    int dialogs = 0;
    UIHeadlessScript script;
    if (c.dialogShown) {
      UIRegisterDialogTemplate(nullptr, GetErrorReportDialogTemplate(
                                            ErrorReportDialogStyle::kWindowedApp));
      script.dialog = [&](UIWindow dialog, UIModule, int32_t) {
        ++dialogs;
        UIPressButton(dialog, kErrorItemButton1);
      };
    }
    UIScopedHeadlessScript scope(script);
    SplitJob* job = JobFor(source, kSplitOnChange);
    const size_t logBefore = Log().size();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(SplitByCoordinateFileRun(job), kErrZlib);
    const std::string err = ::testing::internal::GetCapturedStderr();
    SetReportsToStandardError(reportsToStandardError);
    if (c.dialogShown) UIUnregisterDialogTemplate(nullptr, kErrorReportDialogId);

    EXPECT_EQ(dialogs, c.dialogs);
    const size_t expected = c.onStandardError ? 1u : 0u;
    EXPECT_EQ(Count(err, page2 + "\n"), expected) << err;
    EXPECT_EQ(Count(err, page3 + "\n"), expected) << err;
    const std::string log = Log().substr(logBefore);
    EXPECT_EQ(Count(log, page2 + "\r\n"), 1u) << log;
    EXPECT_EQ(Count(log, page3 + "\r\n"), 1u) << log;
    EXPECT_EQ(FilesIn(Out()).size(), 3u);  // before, the two unreadable pages, after
  }
}

// Twelve pages that share one damaged font: the parser meets it on every page and reports it
// each time, the same report; the run writes it a few times, then says how many it left out.
TEST_F(CoordinateFailures, AReportRepeatedOnEveryPageIsWrittenAFewTimes) {
  dstest::PdfText pdf;
  splittest::AddPageTreeHead(pdf, 12, "");
  pdf.Object(4, "<< /F1 3 0 R ] >>");
  for (int k = 1; k <= 12; ++k) {
    const std::string content = "BT /F1 12 Tf 72 600 Td (Page " + std::to_string(k) + ") Tj ET";
    const int object = splittest::PageObject(k);
    pdf.Object(object + 1, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                               content + "\nendstream");
    pdf.Object(object, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << "
                       "/Font 4 0 R >> /Contents " + std::to_string(object + 1) + " 0 R >>");
  }
  testsupport::WriteFile(Work() + "/fonts.pdf", pdf.Build());
  SplitJob* job = JobFor(Work() + "/fonts.pdf", kNameFromRect);
  const size_t logBefore = Log().size();
  // A font that cannot be read is left out of the page's text; the pages themselves split.
  EXPECT_EQ(SplitByCoordinateFileRun(job), 0u);
  const std::string log = Log().substr(logBefore);
  const std::string head = "Error: Dict key was not a name. (706)  from source code";
  EXPECT_EQ(Count(log, "\r\n" + head), static_cast<size_t>(kReportRepeatsWritten)) << log;
  EXPECT_EQ(Count(log, " more of this report left out: " + head), 1u) << log;
  EXPECT_EQ(FilesIn(Out()).size(), 1u);  // the pages are all split, as ones without text
}

// Nothing found on the page before survives into an unreadable page: a line search that found
// its string on page 1 does not split again at page 2.
TEST_F(CoordinateFailures, AnUnreadablePageKeepsNoSearchResultOfThePageBefore) {
  if (!HaveTools()) GTEST_SKIP() << "qpdf or pdftotext missing";
  testsupport::WriteFile(Work() + "/source.pdf",
                         SourceWithUnreadablePages({"KEY", "", "KEY", "x"}, {2}));
  SplitJob* job = JobFor(Work() + "/source.pdf", "splitiftextispresent 0 0 0 0 \"KEY\"\n");
  EXPECT_EQ(SplitByCoordinateFileRun(job), kErrBadDrawingToken);
  EXPECT_EQ(coordsplit::Fragments(Out()),
            (FragmentMap{{"source.pdf", {1, 2}}, {"source_1.pdf", {3, 4}}}));
}

struct FixtureCase {
  const char* file;
  ErrorNumber number;  // of the unreadable page 2
  const char* detail;  // what its report says besides the number's text, or null
};

// The committed fixtures, with the coordinate file of the fault report (only a change split):
// three fragments of one page each, named after the source. The paper-size mode reads no text,
// so it splits them without any report.
TEST_F(CoordinateFailures, EveryPageOfTheFixturesIsSplit) {
  if (!doctest::HaveTool("qpdf")) GTEST_SKIP() << "qpdf missing";
  const FixtureCase cases[] = {
      {"unreadable-page-token-overflow", kErrBadDrawingToken, nullptr},
      {"unreadable-page-broken-flate", kErrZlib, nullptr},
      // Contents under a filter the library does not decode: the report names the filter.
      {"unreadable-page-hex-filter", kErrCompressionUnsupported,
       "The stream filter /ASCIIHexDecode is not supported."},
  };
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string source = Fixture(std::string(c.file) + ".pdf");
    std::filesystem::remove_all(Out());
    std::filesystem::create_directories(Out());
    gFirstErrorCode.store(0);
    SplitJob* job = JobFor(source, kSplitOnChange);
    const size_t logBefore = Log().size();
    EXPECT_EQ(SplitByCoordinateFileRun(job), c.number);
    EXPECT_EQ(gFirstErrorCode.load(), c.number);
    if (c.detail != nullptr) {
      const std::string log = Log().substr(logBefore);
      EXPECT_EQ(Count(log, c.detail), 1u) << log;
      EXPECT_EQ(log.find("(12004)"), std::string::npos) << log;
    }
    const std::string base = c.file;
    EXPECT_EQ(FilesIn(Out()),
              (std::vector<std::string>{base + ".pdf", base + "_1.pdf", base + "_2.pdf"}));
    for (const std::string& name : FilesIn(Out())) EXPECT_EQ(PageCount(Out() + "/" + name), 1);
    EXPECT_EQ(splittest::PageTexts(Out() + "/" + base + ".pdf"),
              (std::vector<std::string>{"Before\n"}));
    EXPECT_EQ(splittest::PageTexts(Out() + "/" + base + "_2.pdf"),
              (std::vector<std::string>{"After\n"}));

    std::filesystem::remove_all(Out());
    std::filesystem::create_directories(Out());
    gFirstErrorCode.store(0);
    job = JobFor(source, "");
    job->paperSizeMode = 1;
    EXPECT_EQ(SplitByCoordinateFileRun(job), 0u);
    EXPECT_EQ(gFirstErrorCode.load(), 0u);
    const std::string paper = "1_" + base + "_UnknownP_1.pdf";
    EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{paper}));
    EXPECT_EQ(PageCount(Out() + "/" + paper), 3);
  }
}

// Pages whose contents hold comments, or operators of a later version between BX and EX, are
// read as other readers read them: every fragment is named after its page's label and the run
// ends without an error.
TEST_F(CoordinateFailures, CommentsAndLaterOperatorsLeaveThePagesReadable) {
  const struct {
    const char* file;
    std::vector<std::string> fragments;
  } cases[] = {
      {"content-comments.pdf", {"Alpha.pdf", "Beta.pdf", "Delta.pdf", "Gamma.pdf"}},
      {"content-compat-sections.pdf", {"Epsilon.pdf", "Zeta.pdf"}},
      {"content-delimiters.pdf",
       {"Eta.pdf", "Iota.pdf", "Kappa.pdf", "Lambda.pdf", "Mu.pdf", "Theta.pdf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::filesystem::remove_all(Out());
    std::filesystem::create_directories(Out());
    gFirstErrorCode.store(0);
    const size_t logBefore = Log().size();
    SplitJob* job = JobFor(Fixture(c.file), kSplitOnChange + kNameFromRect);
    EXPECT_EQ(SplitByCoordinateFileRun(job), 0u);
    EXPECT_EQ(gFirstErrorCode.load(), 0u);
    const std::string log = Log().substr(logBefore);
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    EXPECT_EQ(FilesIn(Out()), c.fragments);
    if (!doctest::HaveTool("qpdf")) continue;
    for (const std::string& name : FilesIn(Out())) {
      EXPECT_EQ(PageCount(Out() + "/" + name), 1) << name;
      EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/" + name)) << name;
    }
  }
}

// The extracted text goes on too: the unreadable page's fragment gets the line of a page whose
// rectangle is empty, and the pages after it give their pieces. With no split at all the one fragment holds every page.
TEST_F(CoordinateFailures, ExtractedTextOfAnUnreadablePageIsEmpty) {
  const std::string text = Work() + "/pieces.txt";
  const std::string extract = "extractseparatorchar 0 0 0 0 \",\"\nextractFilename \"" + text +
                              "\"\nextracttext" + kRect + "\n";
  const std::string source = Fixture("unreadable-page-token-overflow.pdf");
  SplitJob* job = JobFor(source, extract + kSplitOnChange);
  EXPECT_EQ(SplitByCoordinateFileRun(job), kErrBadDrawingToken);
  EXPECT_EQ(testsupport::ReadFile(text),
            Le("Before,unreadable-page-token-overflow.pdf,1\r\n"
               ",unreadable-page-token-overflow_1.pdf,1\r\n"
               "After,unreadable-page-token-overflow_2.pdf,1\r\n"));

  std::filesystem::remove(text);
  std::filesystem::remove_all(Out());
  std::filesystem::create_directories(Out());
  job = JobFor(source, extract + kNameFromRect);
  EXPECT_EQ(SplitByCoordinateFileRun(job), kErrBadDrawingToken);
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"Before.pdf"}));
  if (doctest::HaveTool("qpdf")) {
    EXPECT_EQ(PageCount(Out() + "/Before.pdf"), 3);
  }
  EXPECT_EQ(testsupport::ReadFile(text), Le("Before,Before.pdf,3\r\n"));
}

struct RefusedCase {
  const char* name;
  std::string rules;
  ErrorNumber number;
  const char* warning;
};

// A coordinate file the reader refuses fails the run with the reader's number, through the
// start as every front end calls it: the number is returned where the starts wait, reported
// (the first error code, so the exit status), and follows the reader's unchanged warning.
TEST_F(CoordinateFailures, ARefusedCoordinateFileFailsTheRunWithTheReadersNumber) {
  std::string tooMany;
  for (int line = 0; line < 301; ++line) tooMany += "extracttext 0 0 0 0\n";
  const RefusedCase cases[] = {
      {"LeftNotLessThanRight", "extracttext 10 10 5 0\n", kErrIrregularRect,
       "Rectangle (extracttext) left side must be less than right."},
      {"BottomAboveTop", kSplitOnChange + "splitontextchange 10 600 300 700\n",
       kErrIrregularRect, "Rectangle (splitontextchange) bottom side must be less than top."},
      {"UnknownCommand", "nosuchcommand 300 700 10 650\n", kErrIrregularRect,
       "Rectangle (nosuchcommand) left side must be less than right."},
      {"MoreThan300Lines", tooMany, kErrUnsuccessful,
       "Coordinate file contains too many rectangles to watch for text change."},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    gFirstErrorCode.store(0);
    const size_t logBefore = Log().size();
    Prepare(coordsplit::Labels({"A", "B"}), c.rules);
    {
      splittest::StartsWaitScope wait;
      EXPECT_EQ(SplitByCoordinateFileStart(nullptr, nullptr, sourcePath_.c_str(), 0,
                                           coordinatePath_.c_str(), Out().c_str(), 0, 0, 0, 1, 0,
                                           0),
                c.number);
    }
    EXPECT_EQ(gFirstErrorCode.load(), c.number);
    EXPECT_TRUE(FilesIn(Out()).empty());
    const std::string log = Log().substr(logBefore);
    const size_t warning = log.find(std::string("\r\n") + c.warning + "\r\n");
    const size_t report = log.find("(" + std::to_string(c.number) + ")  from source code");
    const size_t done = log.find("done splitting with coordinate file:  ");
    ASSERT_NE(warning, std::string::npos) << log;
    ASSERT_NE(report, std::string::npos) << log;
    EXPECT_LT(warning, report) << log;
    EXPECT_LT(report, done) << log;
    EXPECT_EQ(Count(log, "Error: "), 1u) << log;
  }
}

// An unknown command over a sound rectangle is a comment line: no failure.
TEST_F(CoordinateFailures, AnUnknownCommandOverASoundRectangleIsNoFailure) {
  SplitJob* job = Prepare(coordsplit::Labels({"A", "B"}), "nosuchcommand" + kRect + "\n");
  EXPECT_EQ(SplitByCoordinateFileRun(job), 0u) << Log();
  EXPECT_EQ(gFirstErrorCode.load(), 0u);
  EXPECT_EQ(FilesIn(Out()), (std::vector<std::string>{"source.pdf"}));
}

}  // namespace coordinate_failures_test
