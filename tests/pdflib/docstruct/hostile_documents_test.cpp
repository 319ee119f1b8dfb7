// Hostile inputs through the whole chain of a split (open, append, save): each ends in bounded
// time, either with a usable fragment or with an error number.
#include <gtest/gtest.h>

#include <string>

#include "pdflib/actions/destinations.h"
#include "pdflib/docstruct/page_moving.h"
#include "pdflib/document/funnel.h"
#include "core/error_numbers.h"
#include "pdflib/memory/mm.h"
#include "tests/pdflib/actions/da_fixture.h"
#include "tests/pdflib/document/doc_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace hostile_documents_test {

using datest::PdfText;
// Results of each stage of Split. A stage that is not reached keeps 0, so a test reads open first,
// then append, then save.
struct Outcome {
  ErrorNumber open = 0;
  ErrorNumber append = 0;
  ErrorNumber save = 0;
  // Empty unless the save succeeded and qpdf is available.
  std::string check;  // what qpdf says of a saved fragment
};

// Opens bytes, appends every page in link mode into a new document and saves it.
Outcome Split(const std::string& bytes, int32_t pages) {
  Outcome outcome;
  testsupport::TempDir dir;
  doctest::OpenedFile source(bytes);
  outcome.open = source.result();
  // An open failure returns before the map or fragment exist, so nothing else needs freeing.
  if (outcome.open != 0) return outcome;
  // The map is initialized before the append and freed with DAPageLinkMapFree before delete, on
  // every path past a successful open.
  DAPageLinkMap* map = new DAPageLinkMap;
  DAPageLinkMapInit(map);
  DobDoc fragment = nullptr;
  EXPECT_EQ(DobDocNew(&fragment), 0u);
  // The funnel joins source and fragment only for the append. It is disconnected before the
  // fragment is saved or closed.
  EXPECT_EQ(DobDocConnectFunnel(source.doc(), fragment), 0u);
  // Copies from page index 0 for the given count, keeping links and recording them in map.
  outcome.append = DSAppendPages(fragment, kDSAppendAtEnd, source.doc(), 0, pages, nullptr, 0, 0,
                                 0, kDSLinksAndMap, map);
  DobDocDisconnectFunnel(source.doc(), fragment);
  // SaveAndClose consumes the fragment, and the else branch closes it after a failed append. On
  // either path the fragment is closed exactly once.
  if (outcome.append == 0) {
    const std::string output = dir.File("fragment.pdf");
    outcome.save = doctest::SaveAndClose(fragment, output);
    if (outcome.save == 0 && doctest::HaveTool("qpdf")) {
      // The shell echoes ok only when qpdf --check exits with success, so check ends up either
      // "ok\n" or empty.
      doctest::RunCommand("qpdf --check '" + output + "' >/dev/null && echo ok", &outcome.check);
    }
  } else {
    DobDocClose(fragment, 1);
  }
  DAPageLinkMapFree(map);
  delete map;
  return outcome;
}

// TearDown compares block counts, so every hostile case must free all it allocated, even when a
// stage fails. quiet_ captures the reports these inputs produce.
class HostileDocument : public ::testing::Test {
 protected:
  void SetUp() override { blocks_ = MMGetBlockCount(); }
  void TearDown() override {
    EXPECT_EQ(MMGetBlockCount(), blocks_);  // nothing left behind
  }
  sbtest::ReportCapture quiet_;
  int32_t blocks_ = 0;
};

// Form 5 names itself in its own resources, and both pages share it and content 6. The copy must
// still finish, and qpdf must accept the result.
TEST_F(HostileDocument, FormThatListsItselfIsCopiedOnce) {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 6 0 R "
                "/Resources << /XObject << /Fm 5 0 R >> >> >>");
  pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 6 0 R "
                "/Resources << /XObject << /Fm 5 0 R >> >> >>");
  pdf.Object(5, "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0 "
                "/Resources << /XObject << /Fm 5 0 R >> >> >>\nstream\n\nendstream");
  // The stream holds "/Fm Do" (6 bytes) plus a newline, which gives /Length 7.
  pdf.Object(6, "<< /Length 7 >>\nstream\n/Fm Do\n\nendstream");
  const Outcome outcome = Split(pdf.Build(), 2);
  EXPECT_EQ(outcome.open, 0u);
  EXPECT_EQ(outcome.append, 0u);
  EXPECT_EQ(outcome.save, 0u);
  if (doctest::HaveTool("qpdf")) {
    EXPECT_EQ(outcome.check, "ok\n");
  }
}

TEST_F(HostileDocument, PrevChainThatLoopsEnds) {
  doctest::SectionedPdf pdf;
  doctest::AddMinimalDocument(&pdf);
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> >>");
  // The trailer's /Prev names its own section. Opening must still end and succeed, and the single
  // page must append.
  pdf.Section("/Size 4 /Root 1 0 R /Prev %SELF%");  // points at itself
  const Outcome outcome = Split(pdf.Finish(), 1);
  EXPECT_EQ(outcome.open, 0u);
  EXPECT_EQ(outcome.append, 0u);
  if (doctest::HaveTool("qpdf")) {
    EXPECT_EQ(outcome.check, "ok\n");
  }
}

// Object 3 lists node 2 and itself as kids, and /Count claims 2. Opening succeeds, so the cycle
// surfaces during the append as kErrPagesTree.
TEST_F(HostileDocument, PageTreeCycleIsAnError) {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 2 >>");
  pdf.Object(3, "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 3 0 R] /Count 2 >>");
  const Outcome outcome = Split(pdf.Build(), 2);
  EXPECT_EQ(outcome.open, 0u);
  EXPECT_EQ(outcome.append, static_cast<ErrorNumber>(kErrPagesTree));
}

// The parents of page 4 run 5, 6, 5, and so on. Climbing from destination 7 to a page index must
// stop with a nonzero error instead of looping.
TEST_F(HostileDocument, ParentLoopOfADestinationIsAnError) {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
  pdf.Object(4, "<< /Type /Page /Parent 5 0 R >>");
  pdf.Object(5, "<< /Type /Pages /Parent 6 0 R /Kids [4 0 R] /Count 1 >>");
  pdf.Object(6, "<< /Type /Pages /Parent 5 0 R /Kids [5 0 R] /Count 1 >>");
  pdf.Object(7, "[4 0 R /Fit]");
  datest::OpenedDoc doc(pdf);
  ASSERT_EQ(doc.openResult(), 0u);
  const DobObject destination = datest::Ref(7);
  int32_t index = -1;
  EXPECT_NE(DAGetDestinationPageIndex(&destination, &index, doc.pagesHeap(), doc.doc()), 0u);
}

// A long outline reached from a link annotation: the copy follows /Next item by item.
TEST_F(HostileDocument, DeepOutlineChainIsAnError) {
  // Items 10 to 20009 are linked by /Prev and /Next, with /Last at 9 + 20000. Copying through the
  // link's /Outline must stop with kErrCopyLimit.
  const int items = 20000;
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 9 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Resources << >> /Annots [4 0 R] >>");
  pdf.Object(4, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /Outline 10 0 R "
                "/Dest [3 0 R /Fit] >>");
  pdf.Object(9, "<< /Type /Outlines /First 10 0 R /Last " + std::to_string(9 + items) +
                    " 0 R /Count " + std::to_string(items) + " >>");
  for (int i = 0; i < items; ++i) {
    const int number = 10 + i;
    std::string item = "<< /Title (item) /Parent 9 0 R /Dest [3 0 R /Fit]";
    if (i > 0) item += " /Prev " + std::to_string(number - 1) + " 0 R";
    if (i + 1 < items) item += " /Next " + std::to_string(number + 1) + " 0 R";
    pdf.Object(number, item + " >>");
  }
  const Outcome outcome = Split(pdf.Build(), 1);
  EXPECT_EQ(outcome.open, 0u);
  EXPECT_EQ(outcome.append, static_cast<ErrorNumber>(kErrCopyLimit));
}

TEST_F(HostileDocument, DeepActionChainIsAnError) {
  // A chain of 10000 GoTo actions reached from the link's /A must end with kErrMalformedObject,
  // not a copy limit.
  const int actions = 10000;
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Resources << >> /Annots [4 0 R] >>");
  pdf.Object(4, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /A 10 0 R >>");
  for (int i = 0; i < actions; ++i) {
    std::string action = "<< /S /GoTo /D [3 0 R /Fit]";
    // For example, object 10 points at 11 and object 10008 at 10009. The last object, 10009, has
    // no /Next.
    if (i + 1 < actions) action += " /Next " + std::to_string(11 + i) + " 0 R";
    pdf.Object(10 + i, action + " >>");
  }
  const Outcome outcome = Split(pdf.Build(), 1);
  EXPECT_EQ(outcome.open, 0u);
  EXPECT_EQ(outcome.append, static_cast<ErrorNumber>(kErrMalformedObject));
}

}  // namespace hostile_documents_test
