// The coordinate-file split's page loop on built sources: where fragments begin, which pages
// they hold, their names and numbers, their information entries, the extracted-text file, the
// paper-size mode, stop and pause, and the failures.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/split/extracted_text.h"
#include "engine/worker/job_control.h"
#include "pdflib/memory/mm.h"
#include "pdflib/util/util.h"
#include "platform/ui/ui_headless.h"
#include "tests/engine/split/coordinate_fixture.h"

namespace coordinate_loop_test {

namespace fs = std::filesystem;
using coordsplit::CoordinateSplitTest;
using coordsplit::kRect;
using coordsplit::Labels;
using coordsplit::Le;
using coordsplit::TestPage;
using Pages = std::vector<int>;
using FragmentMap = std::map<std::string, Pages>;

// One row of the parameterised fragment test: a label per page, the coordinate rules, the digits
// and first number put on the job, and the expected map from fragment file name to the "Page k"
// numbers it shows.
struct LoopCase {
  const char* name;
  std::vector<std::string> labels;
  std::string coordinates;
  int32_t digits;
  int32_t firstNumber;
  // Keyed by file name, so the comparison does not depend on the order the files are listed in.
  // Fragments(Out()) reads every file in the output folder, so an extra or missing fragment fails
  // the test too.
  FragmentMap fragments;
};

class CoordinateLoop : public CoordinateSplitTest,
                       public ::testing::WithParamInterface<LoopCase> {};

// Prepare writes source.pdf and rules.crd and builds the job. Digits and nextNumber are set on the
// job before the run, so cases that give no number keep 0 for both.
TEST_P(CoordinateLoop, Fragments) {
  const LoopCase& c = GetParam();
  SplitJob* job = Prepare(Labels(c.labels), c.coordinates);
  job->digits = c.digits;
  job->nextNumber = c.firstNumber;
  ASSERT_EQ(SplitByCoordinateFileRun(job), 0u) << reports_->Text();
  // The skip comes after the run, so the split's return code is still checked on machines without
  // qpdf or pdftotext. Only the content checks are dropped.
  if (!HaveTools()) GTEST_SKIP() << "qpdf or pdftotext missing";
  EXPECT_EQ(coordsplit::Fragments(Out()), c.fragments);
  // Each expected fragment must also open cleanly in qpdf, not just show the right pages.
  for (const auto& [name, pages] : c.fragments) {
    EXPECT_TRUE(splittest::QpdfAccepts(Out() + "/" + name)) << name;
  }
}

// kRect spans y 690 to 720 and x 60 to 400. It holds the label drawn at (72, 700) but not "Page k"
// at (72, 600). A change of label therefore starts a new fragment, while the page number never
// does.
const std::string kSplitOnChange = "splitontextchange" + kRect + "\n";
// Names each fragment after the text in the same rectangle: the label "A" gives A.pdf.
const std::string kNameFromRect = "providefilename" + kRect + "\n";

// A few cases need reading. In SameNameTakesASuffix the third page repeats "A" and becomes
// A_1.pdf. In IncludeAllFalse the zero rectangle still finds the label, and with no name rule the
// base name "source" takes numbers 1 and 2. In SkipHeader pages 1 and 2 are dropped, and numbers
// start at 7 with three digits. In SingleFragmentRenamedBySplitPage the include box covers "Page
// k", so all pages land in one file, named by the last label change. In
// AllPagesExcludedLeavesNoFile the B fragment keeps no page, so no B.pdf exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoordinateLoop,
    ::testing::Values(
        LoopCase{"OnlyExtractGivesOneFragmentNamedAfterSource",
                 {"A", "B", "C"},
                 "extracttext" + kRect + "\n",
                 0,
                 0,
                 {{"source.pdf", {1, 2, 3}}}},
        LoopCase{"OneFragmentNamedByFirstPage",
                 {"A", "B", "C"},
                 "extracttext" + kRect + "\n" + kNameFromRect,
                 0,
                 0,
                 {{"A.pdf", {1, 2, 3}}}},
        LoopCase{"SplitOnTextChange",
                 {"A", "A", "B", "B", "B"},
                 kSplitOnChange + kNameFromRect,
                 0,
                 0,
                 {{"A.pdf", {1, 2}}, {"B.pdf", {3, 4, 5}}}},
        LoopCase{"SameNameTakesASuffix",
                 {"A", "B", "A"},
                 kSplitOnChange + kNameFromRect,
                 0,
                 0,
                 {{"A.pdf", {1}}, {"B.pdf", {2}}, {"A_1.pdf", {3}}}},
        LoopCase{"IncludeAllFalse",
                 {"X", "KEEP", "KEEP", "X", "KEEP"},
                 "includeAll \"false\"\nincludeiftextispresent 0 0 0 0 \"KEEP\"\n",
                 1,
                 1,
                 {{"source1.pdf", {2, 3}}, {"source2.pdf", {5}}}},
        LoopCase{"SkipHeaderDropsPagesBeforeTheFirstContainment",
                 {"H", "H", "SPLIT", "x", "x", "SPLIT", "x", "x"},
                 "skipheader\nProvideBaseFileName 0 0 0 0 \"name\"\n"
                 "splitiftextcontainedinbox" + kRect + " \"SPLIT\"\n",
                 3,
                 7,
                 {{"name007.pdf", {3, 4, 5}}, {"name008.pdf", {6, 7, 8}}}},
        LoopCase{"SkipHeaderWithoutContainmentWritesAll",
                 {"A", "B", "C"},
                 "skipheader\n",
                 0,
                 0,
                 {{"source.pdf", {1, 2, 3}}}},
        LoopCase{"SingleFragment",
                 {"KEEP", "x", "KEEP", "KEEP", "x"},
                 "includeInASingleFragmentIfTextIsPresent" + kRect + " \"KEEP\"\n",
                 0,
                 0,
                 {{"source.pdf", {1, 3, 4}}}},
        LoopCase{"SingleFragmentRenamedBySplitPage",
                 {"x", "A", "A", "B"},
                 "includeInASingleFragmentIfTextIsPresent 60 610 400 590 \"Page\"\n" +
                     kSplitOnChange +
                     kNameFromRect,
                 0,
                 0,
                 {{"B.pdf", {1, 2, 3, 4}}}},
        LoopCase{"ExcludedPageInTheMiddle",
                 {"A", "DROP", "A"},
                 "excludeiftextispresent 0 0 0 0 \"DROP\"\n",
                 0,
                 0,
                 {{"source.pdf", {1, 3}}}},
        LoopCase{"AllPagesExcludedLeavesNoFile",
                 {"A", "B", "B"},
                 kSplitOnChange + kNameFromRect + "excludeIfTextContainedInBox" + kRect +
                     " \"B\"\n",
                 0,
                 0,
                 {{"A.pdf", {1}}}},
        LoopCase{"NumbersWithDigits",
                 {"A", "B", "C"},
                 kSplitOnChange + "ProvideBaseFileName 0 0 0 0 \"name\"\n",
                 3,
                 7,
                 {{"name007.pdf", {1}}, {"name008.pdf", {2}}, {"name009.pdf", {3}}}},
        LoopCase{"DateFromTheClock",
                 {"A", "B"},
                 kSplitOnChange + kNameFromRect +
                     "AddSplitDateToFilename 0 0 0 0 \"_yyyymmdd\"\n",
                 0,
                 0,
                 {{"A_20240305.pdf", {1}}, {"B_20240305.pdf", {2}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each new fragment takes the next line of the list as its name. The leading blanks of "  second"
// are dropped, giving second.pdf.
TEST_F(CoordinateSplitTest, NamesComeFromTheListFile) {
  const std::string list = Work() + "/names.txt";
  testsupport::WriteFile(list, "first\n  second\n");
  SplitJob* job = Prepare(Labels({"A", "B", "C"}),
                          kSplitOnChange + kNameFromRect + "getfilenamesfromlistinfile 0 0 0 0 \"" +
                              list + "\"\n");
  ASSERT_EQ(SplitByCoordinateFileRun(job), 0u) << reports_->Text();
  // At the end of the list the name is empty: the source's base name.
  EXPECT_EQ(splittest::FilesIn(Out()),
            (std::vector<std::string>{"first.pdf", "second.pdf", "source.pdf"}));
}

// A fragment carries the information entries of the page that opened it.
TEST_F(CoordinateSplitTest, InformationEntriesOfTheOpeningPage) {
  // fillInfoDictEntry copies the label in the rectangle into /Title. Pages 1–2 form fragment A and
  // pages 3–5 form fragment B.
  SplitJob* job = Prepare(Labels({"A", "A", "B", "B", "B"}),
                          kSplitOnChange + kNameFromRect + "fillInfoDictEntry" + kRect +
                              " \"Title\"\n");
  ASSERT_EQ(SplitByCoordinateFileRun(job), 0u) << reports_->Text();
  // This check needs python3 and skips without it, but only after the split's own result has been
  // asserted.
  if (!doctest::HaveTool("python3")) GTEST_SKIP();
  // Reads /Title of A.pdf and B.pdf through pikepdf; print adds the trailing newline after the
  // three blanks.
  for (const std::string name : {"A", "B"}) {
    std::string output;
    ASSERT_EQ(doctest::RunCommand("/usr/bin/python3 -c \"import pikepdf,sys; "
                                  "print(pikepdf.open(sys.argv[1]).docinfo['/Title'])\" " +
                                      splittest::Quoted(Out() + "/" + name + ".pdf"),
                                  &output),
              0)
        << output;
    // The evaluation closes every value with three blanks.
    EXPECT_EQ(output, name + "   \n");
  }
}

// One paper-size case: pages with their own sizes and rotations, and the expected fragments. No
// coordinate rules are used.
struct PaperCase {
  const char* name;
  std::vector<TestPage> pages;
  FragmentMap fragments;
};

class PaperSizeLoop : public CoordinateSplitTest,
                      public ::testing::WithParamInterface<PaperCase> {};

// Fragment names follow the pattern fragment number, source name without ".pdf", size name, then
// "_1". For example, the first Letter portrait run of report.pdf is 1_report_LetterP_1.pdf.
TEST_P(PaperSizeLoop, FragmentsPerPaperSize) {
  const PaperCase& c = GetParam();
  SplitJob* job = Prepare(c.pages, "", "report.pdf");
  job->paperSizeMode = 1;
  // Clearing secondPath means no coordinate file is given; the split in this mode is driven only
  // by page size.
  job->secondPath[0] = '\0';
  ASSERT_EQ(SplitByCoordinateFileRun(job), 0u) << reports_->Text();
  if (!HaveTools()) GTEST_SKIP() << "qpdf or pdftotext missing";
  EXPECT_EQ(coordsplit::Fragments(Out()), c.fragments);
}

// Sizes in points, matching the size names LetterP and A4P in the expected file names.
const TestPage kLetter{"", 612, 792};
const TestPage kA4{"", 595.28, 841.89};

// 614 × 790 is 2 points off Letter on each side and still counts as Letter. A /Rotate of 90 or -90
// turns Letter into landscape (LS), and both rotations give the same size, so pages 2 and 3 share
// a fragment. Each page is compared only with the page before it, so returning to A4 after Letter
// opens a third fragment.
INSTANTIATE_TEST_SUITE_P(
    Cases, PaperSizeLoop,
    ::testing::Values(
        PaperCase{"LetterThenA4",
                  {kLetter, kLetter, kA4, kA4},
                  {{"1_report_LetterP_1.pdf", {1, 2}}, {"2_report_A4P_1.pdf", {3, 4}}}},
        PaperCase{"WithinToleranceIsTheSameSize",
                  {kLetter, {"", 614, 790}},
                  {{"1_report_LetterP_1.pdf", {1, 2}}}},
        PaperCase{"RotationTurnsThePaper",
                  {kLetter, {"", 612, 792, 90}, {"", 612, 792, -90}, kLetter},
                  {{"1_report_LetterP_1.pdf", {1}},
                   {"2_report_LetterLS_1.pdf", {2, 3}},
                   {"3_report_LetterP_1.pdf", {4}}}},
        PaperCase{"BackToAnEarlierSizeIsANewFragment",
                  {kA4, kLetter, kA4},
                  {{"1_report_A4P_1.pdf", {1}},
                   {"2_report_LetterP_1.pdf", {2}},
                   {"3_report_A4P_1.pdf", {3}}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
  double width;
  double height;
  const char* name;
};

// A width greater than the height gives the LS suffix, otherwise P. Both 792 × 1000 and 792 × 1224
// name Tabloid, and 792 × 2000 names Roll. 800 × 900 and 1500 × 1000 name Ssize. 700 × 900 has no
// name and gives Unknown, and so does 0 × 0, which is not wider than tall and so gets P.
TEST(PaperSizeName, NamesAndOrientation) {
  for (const NameCase& c : {NameCase{612, 792, "LetterP"}, NameCase{841.89, 595.28, "A4LS"},
                            NameCase{792, 1000, "TabloidP"}, NameCase{792, 1224, "TabloidP"},
                            NameCase{792, 2000, "RollP"}, NameCase{800, 900, "SsizeP"},
                            NameCase{700, 900, "UnknownP"}, NameCase{792, 612, "LetterLS"},
                            NameCase{841.89, 1190.55, "A3P"}, NameCase{612, 1008, "LegalP"},
                            NameCase{1500, 1000, "SsizeLS"}, NameCase{0, 0, "UnknownP"}}) {
    // 16 bytes exceeds the longest expected name, "UnknownP", plus its terminator.
    char name[16];
    PaperSizeName(name, FixedFromDouble(c.width), FixedFromDouble(c.height));
    EXPECT_STREQ(name, c.name) << c.width << " x " << c.height;
  }
}

// Both "\" and "/" count as folder separators, so "C:\in/Report.PDF" gives Report. ".PDF" is
// stripped regardless of case, but "x.pdf.bak" keeps its whole name because it does not end in
// ".pdf".
TEST(PaperSizeName, FragmentNameStripsThePdfExtensionOfAnyCase) {
  char16_t name[kCPNameUnits];
  PaperSizeFragmentName(12, name, FixedFromDouble(612), FixedFromDouble(792), "C:\\in/Report.PDF");
  EXPECT_EQ(std::u16string(name), u"12_Report_LetterP_1");
  PaperSizeFragmentName(1, name, FixedFromDouble(612), FixedFromDouble(792), "x.pdf.bak");
  EXPECT_EQ(std::u16string(name), u"1_x.pdf.bak_LetterP_1");
}

// "$filename": the output folder, the source's file name and ".txt"; a second run appends.
TEST_F(CoordinateSplitTest, ExtractedTextFileNamedAfterTheSourceIsAppendedTo) {
  // "$FileName" is written in mixed case and still expands, as the lowercase form does in the
  // other tests.
  const std::string rules =
      "extractFilename \"$FileName\"\nextracttext" + kRect + "\n" + kSplitOnChange + kNameFromRect;
  SplitJob* job = Prepare(Labels({"A", "A", "B"}), rules, "a.pdf");
  ASSERT_EQ(SplitByCoordinateFileRun(job), 0u) << reports_->Text();
  const std::string text = Out() + "/a.pdf.txt";
  // The text file is UTF-16LE with one CRLF line per fragment: label, fragment file name, and page
  // count (A has 2 pages, B has 1).
  EXPECT_EQ(testsupport::ReadFile(text), Le("A,A.pdf,2\r\nB,B.pdf,1\r\n"));
  // The same job runs again. A.pdf and B.pdf already exist, so the new fragments become A_1 and
  // B_1, and the text file gains lines instead of being replaced.
  ASSERT_EQ(SplitByCoordinateFileRun(job), 0u) << reports_->Text();
  EXPECT_EQ(testsupport::ReadFile(text),
            Le("A,A.pdf,2\r\nB,B.pdf,1\r\nA,A_1.pdf,2\r\nB,B_1.pdf,1\r\n"));
}

// With an empty output path, fragments and the text file go to the current folder, so the test
// switches into Out() for the run.
TEST_F(CoordinateSplitTest, ExtractedTextWithoutOutputFolderGoesToTheCurrentFolder) {
  SplitJob* job = Prepare(Labels({"A"}), "extractFilename \"$filename\"\nextracttext" + kRect +
                                             "\n",
                          "a.pdf");
  job->outputPath[0] = '\0';
  const fs::path previous = fs::current_path();
  fs::current_path(Out());
  const ErrorNumber result = SplitByCoordinateFileRun(job);
  // The previous folder is restored before the ASSERT, because a failed ASSERT returns and would
  // otherwise leave later tests in Out().
  fs::current_path(previous);
  ASSERT_EQ(result, 0u) << reports_->Text();
  // With no name rule the fragment keeps the source's name, so the text line names a.pdf and a.pdf
  // appears in Out().
  EXPECT_EQ(testsupport::ReadFile(Out() + "/a.pdf.txt"), Le("A,a.pdf,1\r\n"));
  EXPECT_TRUE(fs::exists(Out() + "/a.pdf"));
}

// In single-fragment mode the text file holds only the extracted label, with no file name, page
// count, or CRLF.
TEST_F(CoordinateSplitTest, SingleFragmentTextHasNoLineEnd) {
  SplitJob* job = Prepare(Labels({"KEEP", "x", "KEEP"}),
                          "extractFilename \"$filename\"\nextracttext" + kRect +
                              "\nincludeInASingleFragmentIfTextIsPresent" + kRect + " \"KEEP\"\n",
                          "a.pdf");
  ASSERT_EQ(SplitByCoordinateFileRun(job), 0u) << reports_->Text();
  EXPECT_EQ(testsupport::ReadFile(Out() + "/a.pdf.txt"), Le("KEEP"));
}

// The extracted-text file may never be the source or the coordinate file, by any name.
TEST_F(CoordinateSplitTest, ExtractedTextFileIsNeverTheSourceOrTheCoordinateFile) {
  // "link" is a symlink to the source, so the run must refuse it even though its name differs from
  // the source's. Each pass must also leave the source and the rules file byte-for-byte unchanged
  // and write nothing to Out().
  for (const std::string target : {"source", "coordinates", "link"}) {
    SplitJob* job = Prepare(Labels({"A", "B"}), "");
    // create_symlink throws if the path exists, so the link from the previous pass is removed
    // first.
    fs::remove(Work() + "/link.pdf");
    fs::create_symlink(sourcePath_, Work() + "/link.pdf");
    const std::string path = target == "source"        ? sourcePath_
                             : target == "coordinates" ? coordinatePath_
                                                       : Work() + "/link.pdf";
    const std::string rules = "extractFilename \"" + path + "\"\nextracttext" + kRect + "\n";
    // The rules are rewritten after Prepare because the target path uses coordinatePath_, which
    // JobFor sets.
    testsupport::WriteFile(coordinatePath_, rules);
    const std::string sourceBytes = testsupport::ReadFile(sourcePath_);
    EXPECT_EQ(SplitByCoordinateFileRun(job), kErrAccessDenied) << target;
    EXPECT_EQ(testsupport::ReadFile(sourcePath_), sourceBytes);
    EXPECT_EQ(testsupport::ReadFile(coordinatePath_), rules);
    EXPECT_TRUE(splittest::FilesIn(Out()).empty());
  }
}

// Each failure must return nonzero (a specific code where one is given), write no file, and return
// the memory manager's block count to its value before the run.
TEST_F(CoordinateSplitTest, FailuresEndTheRunAndLeaveNoMemory) {
  struct Failure {
    const char* name;
    std::string rules;
    bool missingFile;
    ErrorNumber expected;
  };
  for (const Failure& f :
       {Failure{"MissingCoordinateFile", "", true, 0},
        Failure{"IrregularRectangle", "extracttext 10 10 5 0\n", false, kErrIrregularRect},
        Failure{"TextFileInMissingFolder",
                "extractFilename \"" + Work() + "/none/x.txt\"\n", false, 0}}) {
    SplitJob* job = Prepare(Labels({"A", "B"}), f.rules);
    if (f.missingFile) {
      // Prepare wrote rules.crd; the job is then pointed at no.crd, which does not exist.
      std::snprintf(job->secondPath, sizeof job->secondPath, "%s/no.crd", Work().c_str());
    }
    // The count is taken after Prepare, so only blocks the run itself allocates are compared.
    const int32_t blocks = MMGetBlockCount();
    const ErrorNumber result = SplitByCoordinateFileRun(job);
    EXPECT_NE(result, 0u) << f.name;
    if (f.expected != 0) {
      EXPECT_EQ(result, f.expected) << f.name;
    }
    EXPECT_EQ(MMGetBlockCount(), blocks) << f.name;
    EXPECT_TRUE(splittest::FilesIn(Out()).empty()) << f.name;
  }
}

// A page whose resources cannot be parsed is reported with its page and read as a page without
// text, so the change of text after page 1 writes page 1's fragment; the copy of page 2 then
// fails on the same object and ends the run with its number. Nothing is left allocated.
TEST_F(CoordinateSplitTest, BrokenPageIsReportedAndThePagesBeforeItAreWritten) {
  // Both pages share content stream 4. Page 1 has no resources, while page 2's resources (object
  // 6) hold a malformed font entry.
  dstest::PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>");
  pdf.Object(4, "<< /Length 24 >>\nstream\nBT /F1 12 Tf (x) Tj ET\nendstream");
  pdf.Object(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 6 0 R "
                "/Contents 4 0 R >>");
  pdf.Object(6, "<< /Font << /F1 [1 2 >> >>");
  sourcePath_ = Work() + "/broken.pdf";
  testsupport::WriteFile(sourcePath_, pdf.Build());
  SplitJob* job = NewJob();
  // splitontextchange with a zero rectangle: page 1's text differs from page 2's text-less
  // reading, which closes page 1's fragment.
  testsupport::WriteFile(Work() + "/r.crd", "splitontextchange 0 0 0 0\n");
  std::snprintf(job->secondPath, sizeof job->secondPath, "%s/r.crd", Work().c_str());
  std::snprintf(job->outputPath, sizeof job->outputPath, "%s", Out().c_str());
  const int32_t blocks = MMGetBlockCount();
  const ErrorNumber result = SplitByCoordinateFileRun(job);
  EXPECT_EQ(result, kErrEndOfDict);
  EXPECT_TRUE(reports_->Reported(result)) << reports_->Text();
  EXPECT_NE(reports_->Text().find("page 2 (707)\r\n"), std::string::npos) << reports_->Text();
  EXPECT_EQ(MMGetBlockCount(), blocks);
  // The one fragment carries the source's name and, as the header states, only page 1.
  EXPECT_EQ(splittest::FilesIn(Out()), (std::vector<std::string>{"broken.pdf"}));
  if (doctest::HaveTool("qpdf")) {
    EXPECT_EQ(splittest::PageCount(Out() + "/broken.pdf"), 1);
  }
}

// Stop after the first fragment: it stays, the pages after the stop are not written, and the run
// is no failure; pause shows "Paused" until the stop.
TEST_F(CoordinateSplitTest, PauseThenStopKeepsWhatWasWritten) {
  // Four labels, so each page would be its own fragment without the stop.
  SplitJob* job = Prepare(Labels({"A", "B", "C", "D"}), kSplitOnChange + kNameFromRect);
  splittest::ProgressWindow window;
  // The job points at the window and the window's user data points at the job, linking the two
  // both ways.
  job->dialog.store(window.get());
  UISetWindowUserData(window.get(), reinterpret_cast<intptr_t>(job));
  bool sawPaused = false;
  // The backend sees every item change. Once one file is done it presses Pause; at the first
  // "Paused" status it presses Stop. sawPaused makes sure Stop is pressed only once.
  auto previous = UISetBackend(std::make_shared<splittest::WatchingBackend>(
      [&](UIWindow changed, int32_t item) {
        if (changed != window.get()) return;
        if (item == kJobItemFilesDone && UIItemText(changed, item) == "1") {
          UIPressButton(changed, kJobItemPause);
        }
        if (item == kJobItemStatus && UIItemText(changed, item) == "Paused" && !sawPaused) {
          sawPaused = true;
          UIPressButton(changed, kJobItemStop);
        }
      }));
  const ErrorNumber result = SplitByCoordinateFileRun(job);
  // The backend and the job's dialog pointer are reset before the window goes out of scope at the
  // end of the test.
  UISetBackend(previous);
  job->dialog.store(nullptr);
  EXPECT_EQ(result, 0u);
  EXPECT_TRUE(sawPaused);
  // Page 2 was analysed when A was written; the stop comes before page 3: B holds page 2.
  EXPECT_EQ(splittest::FilesIn(Out()), (std::vector<std::string>{"A.pdf", "B.pdf"}));
  if (HaveTools()) {
    EXPECT_EQ(coordsplit::PagesOf(Out() + "/B.pdf"), Pages{2});
  }
}

// Names taken from page text never leave the output folder.
TEST_F(CoordinateSplitTest, NamesFromPageTextStayInTheOutputFolder) {
  // Each label tries to leave the output folder. The run may write a fragment or refuse with
  // kErrBadFilename; what matters is that nothing lands outside Out().
  for (const std::string label : {"../escape", "/tmp/abs", "sub/../../up"}) {
    SplitJob* job = Prepare(Labels({label}), "providefilename" + kRect + "\n");
    const ErrorNumber result = SplitByCoordinateFileRun(job);
    EXPECT_TRUE(result == 0 || result == kErrBadFilename) << label << " " << result;
    // Only the source and the rules in the work folder, nothing beside the output folder.
    EXPECT_EQ(splittest::FilesIn(Work()), (std::vector<std::string>{"rules.crd", "source.pdf"}))
        << label;
    // The temporary root must still hold only its out, tmp, and work folders.
    EXPECT_EQ(splittest::FilesIn(temp_.File("")),
              (std::vector<std::string>{"out", "tmp", "work"}))
        << label;
    for (const auto& entry : fs::recursive_directory_iterator(Out())) {
      // rfind with position 0 is a starts-with check on every path found under Out().
      EXPECT_EQ(entry.path().string().rfind(Out(), 0), 0u) << entry.path();
    }
    // Out() is emptied and recreated so the next label starts clean.
    fs::remove_all(Out());
    fs::create_directories(Out());
  }
}

TEST_F(CoordinateSplitTest, AwkwardPageTextNamesNeverEndTheSplit) {
  struct Case {
    const char* what;
    std::vector<std::string> labels;
    std::string coordinates;
    NamingType naming;
    std::vector<std::string> before;
    FragmentMap fragments;
    const char* warning;
  };
  const std::string rules = kSplitOnChange + kNameFromRect;
  const std::vector<Case> cases = {
      {"names that repeat in overwrite mode",
       {"A", "B", "A", "B"},
       rules,
       NamingOverwrite,
       {"A.pdf"},
       {{"A.pdf", {1}}, {"B.pdf", {2}}, {"A_1.pdf", {3}}, {"B_1.pdf", {4}}},
       ""},
      {"a name that climbs out",
       {"..\\\\up", "Next"},  // "/" is cleaned away from page text, "\" is not
       rules,
       NamingAddSuffix,
       {},
       {{"Next.pdf", {2}}, {"_._up.pdf", {1}}},
       "Fragment name leaves the output folder: ..\\up.pdf, written as _._up.pdf"},
      {"a backslash makes no folder, dots no hidden file",
       {"a\\\\b", "..", "Next"},
       rules,
       NamingAddSuffix,
       {},
       {{"a_b.pdf", {1}}, {"untitled.pdf", {2}}, {"Next.pdf", {3}}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Out());
    fs::create_directories(Out());
    for (const std::string& name : c.before) testsupport::WriteFile(Out() + "/" + name, "x");
    SplitJob* job = Prepare(Labels(c.labels), c.coordinates);
    job->namingType = c.naming;
    // Only the report text added by this run is checked, because reports_ accumulates across
    // cases.
    const std::string logBefore = reports_->Text();
    ASSERT_EQ(SplitByCoordinateFileRun(job), 0u) << reports_->Text();
    const std::string log = reports_->Text().substr(logBefore.size());
    if (c.warning[0] != '\0') {
      EXPECT_NE(log.find(c.warning), std::string::npos) << log;
    }
    // No case may produce a report line containing "from source code".
    EXPECT_EQ(log.find("from source code"), std::string::npos) << log;
    if (!HaveTools()) continue;
    EXPECT_EQ(coordsplit::Fragments(Out()), c.fragments);
  }
}

// Both the text mode and the paper mode must create the two-level missing folder new0/deeper or
// new1/deeper. In paper mode both Letter pages share one fragment.
TEST_F(CoordinateSplitTest, AMissingOutputFolderIsMadeInBothModes) {
  for (int paper : {0, 1}) {
    SCOPED_TRACE(paper);
    const std::string folder = Out() + "/new" + std::to_string(paper) + "/deeper";
    SplitJob* job = Prepare(Labels({"A", "B"}), kSplitOnChange + kNameFromRect);
    std::snprintf(job->outputPath, sizeof job->outputPath, "%s", folder.c_str());
    job->paperSizeMode = paper;
    if (paper) job->secondPath[0] = '\0';
    ASSERT_EQ(SplitByCoordinateFileRun(job), 0u) << reports_->Text();
    if (!HaveTools()) continue;
    const FragmentMap expected = paper ? FragmentMap{{"1_source_LetterP_1.pdf", {1, 2}}}
                                       : FragmentMap{{"A.pdf", {1}}, {"B.pdf", {2}}};
    EXPECT_EQ(coordsplit::Fragments(folder), expected);
  }
}

// A purge of the source between pages (here after every second copied page) changes nothing in
// the fragments: the pages analysed after it are read again from the file.
TEST_F(CoordinateSplitTest, FlushingMemoryGivesTheSameFragments) {
  // Page 6 is A4, so paper mode gives three fragments (Letter 1–5, A4 6, Letter 7–8) and text mode
  // gives four (A, B, C, D). Each mode runs once with the default threshold and once with
  // threshold 1, and the bytes of every file are compared.
  for (const uint32_t paper : {0u, 1u}) {
    std::vector<TestPage> pages = Labels({"A", "A", "B", "B", "B", "C", "D", "D"});
    pages[5].width = 595.28;
    pages[5].height = 841.89;
    std::map<std::string, std::string> runs[2];
    int flushes = 0;
    for (int flushing = 0; flushing < 2; ++flushing) {
      SplitJob* job = Prepare(pages, "splitontextchange" + kRect + "\nprovidefilename" + kRect +
                                         "\n");
      job->paperSizeMode = paper;
      splittest::ProgressWindow window;
      job->dialog.store(window.get());
      auto previous = UISetBackend(std::make_shared<splittest::WatchingBackend>(
          [&](UIWindow changed, int32_t item) {
            if (changed == window.get() && item == kJobItemStatus &&
                UIItemText(changed, item) == "Flushing memory") {
              ++flushes;
            }
          }));
      // SplitJobSetFlushThreshold returns the previous threshold, which is restored right after
      // the run.
      const int32_t threshold = SplitJobSetFlushThreshold(flushing ? 1 : kJobFlushThreshold);
      const ErrorNumber result = SplitByCoordinateFileRun(job);
      SplitJobSetFlushThreshold(threshold);
      UISetBackend(previous);
      job->dialog.store(nullptr);
      ASSERT_EQ(result, 0u) << reports_->Text();
      for (const std::string& name : splittest::FilesIn(Out())) {
        runs[flushing][name] = testsupport::ReadFile(Out() + "/" + name);
      }
      fs::remove_all(Out());
      fs::create_directories(Out());
    }
    // flushes counts "Flushing memory" status changes over both runs of this mode, so at least one
    // purge must have been seen.
    EXPECT_GT(flushes, 0) << paper;
    EXPECT_EQ(runs[0].size(), paper ? 3u : 4u);
    EXPECT_EQ(runs[0], runs[1]) << paper;
  }
}

// A page whose box cannot be read leaves the size as it was (the loop keeps the last size); its
// copy then fails, and the run ends with that error and no file.
TEST_F(CoordinateSplitTest, PaperSizeOfAnUnreadableBox) {
  dstest::PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  // Page 3 has a valid A4 box; page 4's MediaBox holds a string in place of a number.
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Resources << >> >>");
  pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 (wide) 792] /Resources << >> >>");
  sourcePath_ = Work() + "/report.pdf";
  testsupport::WriteFile(sourcePath_, pdf.Build());
  {
    dstest::OpenedDoc document(sourcePath_);
    ASSERT_EQ(document.openResult(), 0u);
    Fixed width = 1;
    Fixed height = 2;
    // On success the width is overwritten. On failure (page 4) the sentinel 1 stays in place,
    // which is what lets the loop keep the last size.
    EXPECT_EQ(PaperSizeOfPage(document.doc(), 0, &width, &height), 0u);
    // The tolerance of 1000 allows for rounding in the fixed-point conversion.
    EXPECT_NEAR(width, 39011981, 1000);  // 595.28 points
    width = 1;
    EXPECT_NE(PaperSizeOfPage(document.doc(), 1, &width, &height), 0u);
    EXPECT_EQ(width, 1);
  }
  // sourcePath_ is set before NewJob, as JobFor also does; with paperSizeMode 1 no coordinate file
  // is needed.
  SplitJob* job = NewJob();
  job->paperSizeMode = 1;
  std::snprintf(job->outputPath, sizeof job->outputPath, "%s", Out().c_str());
  const int32_t blocks = MMGetBlockCount();
  EXPECT_NE(SplitByCoordinateFileRun(job), 0u);
  EXPECT_EQ(MMGetBlockCount(), blocks);
  EXPECT_TRUE(splittest::FilesIn(Out()).empty());
}

// "$filename" expands also for a source named without a folder.
TEST_F(CoordinateSplitTest, ExtractedTextNameExpandsForASourceWithoutFolder) {
  SplitJob* job = Prepare(Labels({"A"}), "extractFilename \"$filename\"\nextracttext" + kRect +
                                             "\n",
                          "a.pdf");
  // A bare file name resolved against the current folder, which is switched to Work() for the run
  // and restored before the ASSERT.
  std::snprintf(job->inputPath, sizeof job->inputPath, "a.pdf");
  const fs::path previous = fs::current_path();
  fs::current_path(Work());
  const ErrorNumber result = SplitByCoordinateFileRun(job);
  fs::current_path(previous);
  ASSERT_EQ(result, 0u) << reports_->Text();
  EXPECT_EQ(testsupport::ReadFile(Out() + "/a.pdf.txt"), Le("A,a.pdf,1\r\n"));
  // "$filename" must be expanded, so no file by that literal name may appear beside the source.
  EXPECT_FALSE(fs::exists(Work() + "/$filename"));
}

}  // namespace coordinate_loop_test
