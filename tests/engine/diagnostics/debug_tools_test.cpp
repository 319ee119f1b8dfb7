// The developer diagnostics through the headless back end: a script chooses the files, answers
// the page-number dialog and records beeps; the jobs run on their own threads.
#include "engine/diagnostics/debug_tools.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/diagnostics/debug_dump.h"
#include "engine/job/split_job_table.h"
#include "platform/ui/ui_headless.h"
#include "tests/engine/split/split_fixture.h"
#include "tests/engine/text/text_file_fixture.h"
#include "tests/support/trace_log_capture.h"

namespace debug_tools_test {

using texttest::Utf16;

std::string Stream(const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

class DebugToolsTest : public splittest::SplitTest {
 protected:
  void SetUp() override {
    splittest::SplitTest::SetUp();
    UIRegisterDialogTemplate(nullptr, DebugPageNumberDialogTemplate());
  }
  void TearDown() override {
    script_.reset();
    UIUnregisterDialogTemplate(nullptr, kDebugPageNumberTemplate);
    splittest::SplitTest::TearDown();
  }

  // Installs a script: the file choosers hand out the queued answers (nothing: cancel) and
  // record what they were asked; the page-number dialog gets pageText and OK.
  void Play(std::deque<std::optional<std::string>> answers, const std::string& pageText = "3") {
    script_.reset();  // the old script's end resets the back end's script
    answers_ = std::move(answers);
    UIHeadlessScript script;
    script.chooseFile = [this](const UIFileDialog& request) -> std::optional<std::string> {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
      if (answers_.empty()) return std::nullopt;
      std::optional<std::string> answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    script.dialog = [pageText](UIWindow window, UIModule, int32_t templateId) {
      if (templateId != kDebugPageNumberTemplate) return;
      UISetItemText(window, kDebugPageNumberItem, pageText.c_str());
      UIPressButton(window, kUIIdOk);
    };
    script.beep = [this](uint32_t hz, uint32_t ms) {
      std::lock_guard<std::mutex> lock(mutex_);
      beeps_.push_back({hz, ms});
    };
    script_ = std::make_unique<UIScopedHeadlessScript>(std::move(script));
  }

  ErrorNumber WaitForLastJob() {
    if (SplitJobTableCount() == 0) return kErrUnsuccessful;
    return texttest::WaitForJob(SplitJobTableGet(SplitJobTableCount() - 1));
  }

  std::string Source4() {
    const std::string path = Work() + "/source.pdf";
    testsupport::WriteFile(path, splittest::TextPdf(4));
    return path;
  }

  std::vector<std::pair<uint32_t, uint32_t>> Beeps() {
    std::lock_guard<std::mutex> lock(mutex_);
    return beeps_;
  }

  std::mutex mutex_;
  std::deque<std::optional<std::string>> answers_;
  std::vector<UIFileDialog> requests_;
  std::vector<std::pair<uint32_t, uint32_t>> beeps_;
  std::unique_ptr<UIScopedHeadlessScript> script_;
};

TEST_F(DebugToolsTest, PageNumberDialogKeepsItselfOpenOnABadNumber) {
  struct Case {
    const char* text;
    intptr_t result;
    bool warned;
  };
  const Case cases[] = {{"0", -1, true}, {"abc", -1, true}, {"", -1, true},
                        {"-2", -1, true}, {"3x", -1, true}, {"12", kUIIdOk, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    gDebugPageNumber.store(-1);
    const std::string before = reports_->Text();
    Play({}, c.text);
    // A dialog the script leaves open gives -1: the bad number kept it open.
    EXPECT_EQ(UIDialogBoxParam(nullptr, kDebugPageNumberTemplate, nullptr,
                               &DebugPageNumberDialogProc, 0),
              c.result);
    const std::string log = reports_->Text().substr(before.size());
    EXPECT_EQ(log.find(kTextPageNumberInvalid) != std::string::npos, c.warned) << log;
    EXPECT_EQ(gDebugPageNumber.load(), c.warned ? -1 : 12);
  }
}

TEST_F(DebugToolsTest, InteractiveParseProposesParse3AndReplacesTheOutput) {
  const std::string out = Out() + "/parse3.txt";
  testsupport::WriteFile(out, std::string(3000, 'o'));
  Play({Source4(), out});
  ASSERT_EQ(DebugParsePageInteractive(nullptr, nullptr), 0u);
  EXPECT_EQ(WaitForLastJob(), 0u);
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_EQ(requests_[0].title, kTextSelectPdfToParse);
  const UIFileDialog& save = requests_[1];
  EXPECT_TRUE(save.save);
  EXPECT_EQ(save.title, kTextSaveParseData);
  EXPECT_EQ(save.initialName, "parse3");
  EXPECT_EQ(save.defaultExtension, "PDF");
  ASSERT_EQ(save.filters.size(), 2u);
  EXPECT_EQ(save.filters[0].first, "Text file (*.txt)");
  EXPECT_EQ(save.filters[1].second, "*.*");
  EXPECT_EQ(testsupport::ReadFile(out),
            Utf16("1 tokens:\r\ntext 72.000000,700.000000 (Page 3)\r\n"));
}

TEST_F(DebugToolsTest, InteractiveLogProposesLog3) {
  const std::string out = Out() + "/log3.txt";
  Play({Source4(), out});
  ASSERT_EQ(DebugLogPageInteractive(nullptr, nullptr), 0u);
  EXPECT_EQ(WaitForLastJob(), 0u);
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_EQ(requests_[0].title, kTextSelectPdfToLog);
  EXPECT_EQ(requests_[1].title, kTextSaveLogData);
  EXPECT_EQ(requests_[1].initialName, "log3");
  const std::string log = testsupport::ReadFile(out);
  EXPECT_EQ(log.rfind(" <<\r\n/Type -> /Page\r\n/Parent -> object not enumerated\r\n", 0), 0u)
      << log;
}

TEST_F(DebugToolsTest, CancelledChoicesStartNothing) {
  const int32_t jobs = SplitJobTableCount();
  Play({});
  EXPECT_EQ(DebugParsePageInteractive(nullptr, nullptr), 0u);
  Play({Source4()}, "0");  // the page-number dialog never ends with OK
  EXPECT_EQ(DebugLogPageInteractive(nullptr, nullptr), 0u);
  Play({Source4()});  // the save chooser is cancelled
  EXPECT_EQ(DebugLogPageInteractive(nullptr, nullptr), 0u);
  EXPECT_EQ(SplitJobTableCount(), jobs);
  Play({});
  EXPECT_EQ(DebugParseAllPagesInteractive(nullptr, nullptr), 0u);
  EXPECT_EQ(SplitJobTableGet(SplitJobTableCount() - 1)->finished.load(), 1);
}

// The dump of a small page, byte for byte: keys not followed, a reference that leads back to
// the page, a string's bytes, numbers, arrays and a stream.
TEST_F(DebugToolsTest, LogOfAPageIsItsObjectTree) {
  dstest::PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3,
             "<< /Type /Page /Parent 2 0 R /Annots [5 0 R] /Resources << /Font 6 0 R >> "
             "/UserUnit 1.5 /Rotate 0 /X true /Y null /Contents 7 0 R >>");
  pdf.Object(5, "<< /Type /Annot /P 3 0 R /Contents <410AE9> /Self 5 0 R >>");
  pdf.Object(6, "<< /F1 << /Type /Font >> >>");
  pdf.Object(7, Stream("BT ET"));
  const std::string source = Work() + "/small.pdf";
  testsupport::WriteFile(source, pdf.Build());
  const std::string out = Out() + "/log.txt";
  ASSERT_EQ(DebugLogPageStart(nullptr, nullptr, source.c_str(), 0, out.c_str(), 0), 0u);
  EXPECT_EQ(WaitForLastJob(), 0u);
  const std::string annot =
      " <<\r\n/Type -> /Annot\r\n/P -> object not enumerated\r\n"
      "/Contents -> (41affffffe9)\r\n/Self -> object not enumerated\r\n >>\r\n";
  const std::string expected =
      " <<\r\n/Type -> /Page\r\n/Parent -> object not enumerated\r\n"
      "/Annots ->   [ " + annot + " ]  \r\n"
      "/Resources ->  <<\r\n/Font -> object not enumerated\r\n >>\r\n\r\n"
      "/UserUnit -> 1.500000\r\n/Rotate -> 0\r\n/X -> true\r\n/Y -> null\r\n"
      "/Contents -> DobStream :  <<\r\n/Length -> 5\r\n >>\r\n\r\n >>\r\n";
  EXPECT_EQ(testsupport::ReadFile(out), expected);
}

TEST_F(DebugToolsTest, LogOfGeotopoPageOneStopsAtParentAndFont) {
  const std::string out = Out() + "/geo.txt";
  ASSERT_EQ(DebugLogPageStart(nullptr, nullptr,
                              testsupport::CorpusPath("geotopo-117-pages-outlines.pdf").c_str(), 1,
                              out.c_str(), 0),
            0u);
  EXPECT_EQ(WaitForLastJob(), 0u);
  const std::string log = testsupport::ReadFile(out);
  EXPECT_NE(log.find("/Parent -> object not enumerated\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("/Font -> object not enumerated\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("DobStream : "), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 5), " >>\r\n");
}

TEST_F(DebugToolsTest, SharedSubtreesCannotRunAway) {
  // Each array holds the next one twice: 2^30 values if every path were written out.
  dstest::PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Big 10 0 R >>");
  for (int i = 10; i < 40; ++i) {
    pdf.Object(i, "[" + std::to_string(i + 1) + " 0 R " + std::to_string(i + 1) + " 0 R]");
  }
  pdf.Object(40, "1");
  const std::string source = Work() + "/big.pdf";
  testsupport::WriteFile(source, pdf.Build());
  const std::string out = Out() + "/log.txt";
  ASSERT_EQ(DebugLogPageStart(nullptr, nullptr, source.c_str(), 0, out.c_str(), 0), 0u);
  // Each array is written a few dozen times at most, then named as not enumerated: the dump
  // ends, small, instead of stopping at the limit of values with nothing useful written.
  EXPECT_EQ(WaitForLastJob(), 0u);
  EXPECT_FALSE(reports_->Reported(kErrMalformedObject));
  const std::string log = testsupport::ReadFile(out);
  EXPECT_LT(log.size(), 1u << 20);
  EXPECT_NE(log.find("object not enumerated"), std::string::npos);
  EXPECT_EQ(log.substr(log.size() - 5), " >>\r\n");
}

TEST_F(DebugToolsTest, ParseAllStopsAtTheFirstBrokenPageAndBeeps) {
  dstest::PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>");
  pdf.Object(4, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>");
  pdf.Object(5, "<< /Type /Page /Parent 2 0 R /Contents 8 0 R >>");
  pdf.Object(6, Stream("BT (fine) Tj ET"));
  pdf.Object(7, Stream("BT (x) Tj ET /Missing Do"));
  pdf.Object(8, Stream(std::string(60, 'q')));  // too many saved states, never reached
  const std::string source = Work() + "/broken.pdf";
  testsupport::WriteFile(source, pdf.Build());
  Play({source});
  ASSERT_EQ(DebugParseAllPagesInteractive(nullptr, nullptr), 0u);
  EXPECT_EQ(WaitForLastJob(), kErrBadDrawingToken);
  EXPECT_EQ(requests_.at(0).title, kTextChoosePdf);
  EXPECT_TRUE(reports_->Reported(kErrBadDrawingToken));
  EXPECT_FALSE(reports_->Reported(kErrGStateOverflow));
  EXPECT_EQ(Beeps(), (std::vector<std::pair<uint32_t, uint32_t>>{{400, 600}}));
}

// A page tree whose /Count claims 9999999999 pages over three: every page that exists is
// parsed, then the job ends with the one report of where the tree ends. Asking for a page past
// the end reports that alone too.
TEST_F(DebugToolsTest, ParseAllStopsWhereThePageTreeEnds) {
  const std::string source = splittest::Fixture("count-beyond-tree.pdf");
  Play({source});
  ASSERT_EQ(DebugParseAllPagesInteractive(nullptr, nullptr), 0u);
  EXPECT_EQ(WaitForLastJob(), kErrPagesTree);
  const std::string ends = "The page tree ends before page 4";
  EXPECT_EQ(splittest::Count(reports_->Text(), "Error: "), 1u) << reports_->Text();
  EXPECT_EQ(splittest::Count(reports_->Text(), ends), 1u);

  const size_t logBefore = reports_->Text().size();
  ASSERT_EQ(DebugParsePageStart(nullptr, nullptr, source.c_str(), 0, (Out() + "/p.txt").c_str(),
                                5),
            0u);
  EXPECT_EQ(WaitForLastJob(), kErrPagesTree);
  const std::string log = reports_->Text().substr(logBefore);
  EXPECT_EQ(splittest::Count(log, "Error: "), 1u) << log;
  EXPECT_EQ(splittest::Count(log, "The page tree ends before page"), 1u) << log;
  // The page is looked for before the output is made: nothing is written.
  EXPECT_FALSE(std::filesystem::exists(Out() + "/p.txt"));
}

// A page past the last is refused with the page count, as a page range outside the document
// is, and its output is never made.
TEST_F(DebugToolsTest, ParsePagePastTheLastIsRefusedAndWritesNothing) {
  const std::string source = Source4();
  ASSERT_EQ(DebugParsePageStart(nullptr, nullptr, source.c_str(), 0, (Out() + "/p.txt").c_str(),
                                4),
            0u);
  EXPECT_EQ(WaitForLastJob(), kErrPageOutOfRange);
  EXPECT_NE(reports_->Text().find("Pages outside the document  5 (the document has 4 pages)"),
            std::string::npos)
      << reports_->Text();
  EXPECT_FALSE(std::filesystem::exists(Out() + "/p.txt"));
}

// Page trees whose /Count entries are wrong below the root or at it: each page the tree
// holds is parsed once, and the count is reported once.
TEST_F(DebugToolsTest, ParseAllParsesThePagesATreeWithWrongCountsHolds) {
  const struct {
    const char* file;
    ErrorNumber result;
  } cases[] = {{"count-node-beyond-kids.pdf", kErrPagesTree},
               {"count-node-beyond-32-bits.pdf", kErrPagesTree},
               {"count-node-below-kids.pdf", 0},
               {"count-root-zero.pdf", 0},
               {"count-root-negative.pdf", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const size_t logBefore = reports_->Text().size();
    Play({splittest::Fixture(c.file)});
    ASSERT_EQ(DebugParseAllPagesInteractive(nullptr, nullptr), 0u);
    EXPECT_EQ(WaitForLastJob(), c.result);
    const std::string log = reports_->Text().substr(logBefore);
    // Only a tree that ends before the pages its root claims fails the job; the other wrong
    // counts are warnings.
    EXPECT_EQ(splittest::Count(log, "Error: "), c.result != 0 ? 1u : 0u) << log;
    EXPECT_EQ(splittest::Count(log, "(11001)"), 1u) << log;
  }
}

TEST_F(DebugToolsTest, OutputsThatCannotBeMadeEndTheJob) {
  const std::string source = Source4();
  const std::string before = testsupport::ReadFile(source);
  ASSERT_EQ(DebugParsePageStart(nullptr, nullptr, source.c_str(), 1, source.c_str(), 0), 0u);
  EXPECT_EQ(WaitForLastJob(), kErrAccessDenied);
  EXPECT_EQ(testsupport::ReadFile(source), before);
  // A file where the output's folder belongs.
  testsupport::WriteFile(Out() + "/afile", "a file");
  ASSERT_EQ(DebugLogPageStart(nullptr, nullptr, source.c_str(), 1,
                              (Out() + "/afile/log.txt").c_str(), 0),
            0u);
  EXPECT_NE(WaitForLastJob(), 0u);
  EXPECT_EQ(testsupport::ReadFile(Out() + "/afile"), "a file");
  // A page beyond the document: the page layer's error and an empty output.
  ASSERT_EQ(DebugParsePageStart(nullptr, nullptr, source.c_str(), 1, (Out() + "/p.txt").c_str(),
                                9),
            0u);
  EXPECT_NE(WaitForLastJob(), 0u);
  EXPECT_EQ(testsupport::ReadFile(Out() + "/p.txt"), "");
  const std::string longPath = Out() + "/" + std::string(300, 'l');
  EXPECT_EQ(DebugLogPageStart(nullptr, nullptr, source.c_str(), 1, longPath.c_str(), 0),
            kErrBadFilename);
}

// The output's missing folders are made, as the text extraction makes its file's.
TEST_F(DebugToolsTest, OutputsGoIntoNewFolders) {
  const std::string source = Source4();
  const std::string parse = Out() + "/new/deeper/parse.txt";
  ASSERT_EQ(DebugParsePageStart(nullptr, nullptr, source.c_str(), 1, parse.c_str(), 1), 0u);
  EXPECT_EQ(WaitForLastJob(), 0u);
  EXPECT_NE(testsupport::ReadFile(parse), "");
  const std::string log = Out() + "/other\\log.txt";
  ASSERT_EQ(DebugLogPageStart(nullptr, nullptr, source.c_str(), 1, log.c_str(), 0), 0u);
  EXPECT_EQ(WaitForLastJob(), 0u);
  EXPECT_NE(testsupport::ReadFile(Out() + "/other/log.txt"), "");
}

TEST_F(DebugToolsTest, FirstPageItemsGoToTheTraceLogAsUtf8) {
  dstest::PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
  std::string accents;
  for (int i = 0; i < 600; ++i) accents += "\\351";
  pdf.Object(4, Stream("BT 1 0 0 1 72 700 Tm (AB) Tj 1 0 0 1 72 600 Tm (" + accents + ") Tj ET"));
  const std::string source = Work() + "/first.pdf";
  testsupport::WriteFile(source, pdf.Build());
  testsupport::TraceLogCapture trace;  // its script chooses the log file; ours comes after
  Play({source});
  EXPECT_EQ(CPParseFirstPageOfFile(), 0u);
  const std::string log = trace.Finish();
  std::string cut;
  for (int i = 0; i < 499; ++i) cut += "\xC3\xA9";  // 998 bytes, whole characters
  EXPECT_NE(log.find("2 tokens:\r\ntext 72.000000,700.000000 (AB)\r\n"
                     "text 72.000000,600.000000 (" + cut + ")\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(Beeps().size(), 1u);
}

}  // namespace debug_tools_test
