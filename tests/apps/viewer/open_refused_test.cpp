// Files the library refuses, opened as a person opens them (the command line, File > Open): no
// tab for them, and the viewer's alert says why.
#include <algorithm>
#include <filesystem>

#include "pdflib/errors/report.h"
#include "pdflib/xref/trailer.h"
#include "tests/apps/viewer/viewer_fixture.h"

namespace viewertest {
namespace open_refused_test {

std::string Fixture(const std::string& name) {
  return std::string(QUORVEX_SOURCE_DIR) + "/tests/fixtures/real-world/" + name;
}

// The library's advice for a refused file, with the file's own name in its qpdf command.
std::string AdviceFor(const std::string& advice, const std::string& path) {
  std::string text = advice;
  const size_t at = text.find(" in.pdf ");
  if (at != std::string::npos) text.replace(at, 8, " " + path + " ");
  return text;
}

constexpr const char* kStructure =
    "The file's structure is one that VORN PDF Quorvex does not read, so the assistant cannot "
    "work on it.";

// Each refused file leaves the open tabs and the active one as they were; its alert gives the
// number, the library's text and what its report found. Two files refused with the same number
// one after the other each say their own reason.
TEST_F(ViewerTest, ARefusedFileGetsNoTabAndItsAlertSaysWhy) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("notes.pdf"), "Some notes, no PDF.\n");
  struct Case {
    std::string path;
    uint32_t number;
    std::vector<std::string> after;  // the lines after "Cannot open "path"."
  };
  const Case cases[] = {
      {dir.File("missing.pdf"),
       403,
       {"Error 403: IO Error", "No such file or directory " + dir.File("missing.pdf")}},
      {dir.File("notes.pdf"),
       700,
       {"Error 700: File is missing StartXRef.  Probably corrupt or not PDF."}},
      {testsupport::CorpusPath("libreoffice-encrypted.pdf"),
       103,
       {"Error 103: Not implemented yet.",
        std::string(kTextEncrypted) + " " +
            AdviceFor(kTextDecryptAdvice, testsupport::CorpusPath("libreoffice-encrypted.pdf")),
        kStructure}},
      {Fixture("refused-xref-stream.pdf"),
       103,
       {"Error 103: Not implemented yet.",
        AdviceFor(kTextXRefStream, Fixture("refused-xref-stream.pdf")), kStructure}},
      // A name a shell would split is quoted in the command.
      {dir.File("my scan.pdf"),
       103,
       {"Error 103: Not implemented yet.",
        AdviceFor(kTextXRefStream, "'" + dir.File("my scan.pdf") + "'"), kStructure}},
  };
  std::filesystem::copy_file(Fixture("refused-xref-stream.pdf"), dir.File("my scan.pdf"));
  VwDocView good = Open(testsupport::CorpusPath("pdflatex-4-pages-classic.pdf"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    VHAlerts().clear();
    VHOpenFailure failure;
    EXPECT_EQ(VHOpenDocumentChecked(c.path, &failure), nullptr);
    EXPECT_EQ(VHDocuments(), std::vector<VwDocView>{good});
    EXPECT_EQ(VHViewTable()->ActiveDocView(), good);
    EXPECT_EQ(failure.number, c.number);
    std::vector<std::string> lines{"Cannot open \"" + c.path + "\"."};
    lines.insert(lines.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(failure.lines, lines);

    VHAlertOpenFailure(failure);
    ASSERT_EQ(VHAlerts().size(), 1u);
    const VHAlert& alert = VHAlerts()[0];
    std::string message = lines[0];
    for (size_t i = 1; i < lines.size(); ++i) message += "\r" + lines[i];
    EXPECT_EQ(alert.message, message);
    EXPECT_EQ(alert.icon, kVwIconError);
    EXPECT_EQ(alert.button1, "OK");
    EXPECT_EQ(alert.button2, "");
  }
}

// The line for standard error says the same in one line.
TEST_F(ViewerTest, ARefusedFileIsSummedUpInOneLine) {
  VHOpenFailure failure;
  const std::string path = Fixture("refused-xref-stream.pdf");
  ASSERT_EQ(VHOpenDocumentChecked(path, &failure), nullptr);
  EXPECT_EQ(failure.summary, "\"" + path + "\": Error 103: Not implemented yet. (" +
                                 AdviceFor(kTextXRefStream, path) + ") " + kStructure);
}

// The library's own report lines of a refused file never reach standard error: its one line
// there is the caller's (the command line's, File > Open's), which carries what the report
// found. A file that opens lets through what the library said on the way, as it said it (the
// warning of a hybrid file, with no box to show it in).
TEST_F(ViewerTest, ARefusedFileLeavesStandardErrorToItsOneLine) {
  testsupport::TempDir dir;
  for (const std::string& path :
       {dir.File("missing.pdf"), testsupport::CorpusPath("libreoffice-encrypted.pdf"),
        Fixture("refused-xref-stream.pdf")}) {
    SCOPED_TRACE(path);
    VHOpenFailure failure;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(VHOpenDocumentChecked(path, &failure), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_NE(failure.number, 0u);
  }
  ::testing::internal::CaptureStderr();
  EXPECT_NE(VHOpenDocumentChecked(Fixture("hybrid-xrefstm.pdf"), nullptr), nullptr);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.rfind("Warning: The file's objects stored only in its cross-reference stream", 0),
            0u)
      << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  // Later reports go to standard error again.
  ::testing::internal::CaptureStderr();
  ReportError(kErrBadParameter, 1, "later.cpp");
  EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
}

// A file that opens gets its tab and becomes the active one.
TEST_F(ViewerTest, AFileThatOpensGetsItsTab) {
  VHOpenFailure failure;
  VwDocView view = VHOpenDocumentChecked(testsupport::CorpusPath("rotated-4-pages.pdf"), &failure);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(VHDocuments(), std::vector<VwDocView>{view});
  EXPECT_EQ(VHViewTable()->ActiveDocView(), view);
  EXPECT_EQ(VHPageCount(view), 4);
  EXPECT_EQ(failure.number, 0u);
  EXPECT_TRUE(VHAlerts().empty());
}

// A page tree whose /Count claims 9999999999 pages over three offers the three pages it holds,
// without an alert.
TEST_F(ViewerTest, AFileWhoseCountClaimsMoreOffersThePagesItHolds) {
  VHOpenFailure failure;
  VwDocView view = VHOpenDocumentChecked(Fixture("count-beyond-tree.pdf"), &failure);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(VHPageCount(view), 3);
  EXPECT_EQ(failure.number, 0u);
  EXPECT_TRUE(VHAlerts().empty());
}

}  // namespace open_refused_test
}  // namespace viewertest
