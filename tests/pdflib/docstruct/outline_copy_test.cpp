// The outline copy: structure and order of the copied items, their titles, counts and actions,
// the errors of malformed items, and outlines that loop or nest without end.
#include "pdflib/docstruct/outline_copy.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/error_numbers.h"
#include "pdflib/docstruct/outline_plan.h"
#include "pdflib/document/doc.h"
#include "pdflib/document/purge.h"
#include "tests/pdflib/docstruct/nav_copy_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace outline_copy_test {

using navtest::CatalogValue;
using navtest::Get;
using navtest::PdfText;
using navtest::RefNumber;
using navtest::Show;
using navtest::SourceAndFragment;
using navtest::ThreePageSource;

// Outline root 10 with items A (11; children A1 13, A2 14) and B (12).
PdfText TwoLevelSource() {
  PdfText pdf = ThreePageSource("/Outlines 10 0 R");
  pdf.Object(10, "<< /Type /Outlines /First 11 0 R /Last 12 0 R /Count 4 >>");
  pdf.Object(11,
             "<< /Title (A) /Parent 10 0 R /Next 12 0 R /First 13 0 R /Last 14 0 R /Count -2 "
             "/Dest [5 0 R /Fit] /C [1 0 0] /F 2 >>");
  pdf.Object(12, "<< /Title 20 0 R /Parent 10 0 R /Prev 11 0 R /A << /S /URI /URI (u) >> >>");
  pdf.Object(13, "<< /Title (A1) /Parent 11 0 R /Next 14 0 R /Count 0 >>");
  pdf.Object(14, "<< /Title (A2) /Parent 11 0 R /Prev 13 0 R >>");
  pdf.Object(20, "(B)");
  return pdf;
}

std::string Title(DobDoc doc, const DobObject* item) { return Show(doc, Get(doc, item, "Title")); }

// The titles of one level, following /Next from the parent's /First.
std::vector<std::string> Level(DobDoc doc, const DobObject* parent) {
  std::vector<std::string> titles;
  for (const DobObject* item = Get(doc, parent, "First"); item != nullptr && titles.size() < 10;
       item = Get(doc, item, "Next")) {
    titles.push_back(Title(doc, item));
  }
  return titles;
}

// The saved bytes of a new document that received the source's outline.
std::string CopiedOutline(DobDoc source, const testsupport::TempDir& dir) {
  dstest::NewDoc fragment;
  EXPECT_EQ(fragment.result(), 0u);
  EXPECT_EQ(DSCopyOutlines(source, fragment.doc()), 0u);
  const std::string path = dir.File("copied.pdf");
  EXPECT_EQ(DobDocSaveAs(fragment.doc(), path.c_str(), 0), 0u);
  return testsupport::ReadFile(path);
}

// A split copies the whole outline into fragment after fragment: the source is read once, and
// every copy, also after the source's loaded objects were dropped, is what a copy that walks
// the source item by item makes, object number for object number.
TEST(OutlineCopy, EveryCopyFromTheOutlineReadOnceIsWhatTheWalkMakes) {
  PdfText pdf = TwoLevelSource();
  // A chain of actions, and an item whose action is given by reference.
  pdf.Object(14, "<< /Title (A2) /Parent 11 0 R /Prev 13 0 R /A 30 0 R >>");
  pdf.Object(30, "<< /S /GoTo /D [6 0 R /XYZ 0 792 0] /Next << /S /URI /URI (v) >> >>");
  testsupport::TempDir dir;

  dstest::OpenedDoc walked(pdf);
  ASSERT_EQ(walked.openResult(), 0u);
  walked.doc()->outlinePlan = new DSOutlinePlan;  // not usable: every copy walks the source
  const std::string expected = CopiedOutline(walked.doc(), dir);
  ASSERT_NE(expected.find("/Title (A2)"), std::string::npos);

  dstest::OpenedDoc source(pdf);
  ASSERT_EQ(source.openResult(), 0u);
  EXPECT_EQ(CopiedOutline(source.doc(), dir), expected) << "first copy";
  ASSERT_NE(source.doc()->outlinePlan, nullptr);
  EXPECT_TRUE(source.doc()->outlinePlan->usable);
  EXPECT_EQ(source.doc()->outlinePlan->items.size(), 4u);
  EXPECT_EQ(CopiedOutline(source.doc(), dir), expected) << "second copy";
  ASSERT_EQ(DobDocPurgeHeaps(source.doc(), nullptr, 0, 0), 0u);
  EXPECT_EQ(CopiedOutline(source.doc(), dir), expected) << "after the source was purged";
}

// An outline the copy would report on is never read ahead: each copy walks it and reports what
// it meets, as often as it meets it.
TEST(OutlineCopy, AnOutlineWithAFaultIsWalkedByEveryCopy) {
  PdfText pdf = TwoLevelSource();
  pdf.Object(14, "<< /Title 7 /Parent 11 0 R /Prev 13 0 R >>");  // a title that is no string
  dstest::OpenedDoc source(pdf);
  ASSERT_EQ(source.openResult(), 0u);
  for (int copy = 0; copy < 2; ++copy) {
    sbtest::ReportCapture reports;
    dstest::NewDoc fragment;
    EXPECT_EQ(DSCopyOutlines(source.doc(), fragment.doc()), kErrStringExpected) << copy;
    const std::string text = reports.Text();
    const std::string code = "(" + std::to_string(kErrStringExpected) + ")";
    size_t times = 0;
    for (size_t at = text.find(code); at != std::string::npos; at = text.find(code, at + 1)) {
      ++times;
    }
    EXPECT_EQ(times, 1u) << copy << "\n" << text;
  }
  ASSERT_NE(source.doc()->outlinePlan, nullptr);
  EXPECT_FALSE(source.doc()->outlinePlan->usable);
}

TEST(OutlineCopy, SourceWithoutOutlinesKeepsTheNewDocumentsRoot) {
  SourceAndFragment docs(ThreePageSource(""));
  const uint32_t before = RefNumber(CatalogValue(docs.dst(), "Outlines"));
  ASSERT_NE(before, 0u);
  EXPECT_EQ(DSCopyOutlines(docs.src(), docs.dst()), 0u);
  EXPECT_EQ(RefNumber(CatalogValue(docs.dst(), "Outlines")), before);
}

TEST(OutlineCopy, ItemsKeepOrderLinksAndParents) {
  SourceAndFragment docs(TwoLevelSource());
  DobDoc dst = docs.dst();
  const uint32_t oldRoot = RefNumber(CatalogValue(dst, "Outlines"));
  ASSERT_EQ(DSCopyOutlines(docs.src(), dst), 0u);

  const DobObject* root = CatalogValue(dst, "Outlines");
  ASSERT_NE(RefNumber(root), 0u);
  EXPECT_NE(RefNumber(root), oldRoot);
  EXPECT_EQ(Show(dst, Get(dst, root, "Type")), "/Outlines");
  EXPECT_EQ(Get(dst, root, "Count"), nullptr);
  EXPECT_EQ(Level(dst, root), (std::vector<std::string>{"(A)", "(B)"}));

  const DobObject* a = Get(dst, root, "First");
  const DobObject* b = Get(dst, root, "Last");
  EXPECT_EQ(RefNumber(Get(dst, a, "Next")), RefNumber(b));
  EXPECT_EQ(RefNumber(Get(dst, b, "Prev")), RefNumber(a));
  EXPECT_EQ(Get(dst, a, "Prev"), nullptr);
  EXPECT_EQ(Get(dst, b, "Next"), nullptr);
  EXPECT_EQ(RefNumber(Get(dst, a, "Parent")), RefNumber(root));
  EXPECT_EQ(RefNumber(Get(dst, b, "Parent")), RefNumber(root));
  EXPECT_EQ(Level(dst, a), (std::vector<std::string>{"(A1)", "(A2)"}));
  const DobObject* a1 = Get(dst, a, "First");
  const DobObject* a2 = Get(dst, a, "Last");
  EXPECT_EQ(RefNumber(Get(dst, a2, "Prev")), RefNumber(a1));
  EXPECT_EQ(RefNumber(Get(dst, a1, "Parent")), RefNumber(a));
  EXPECT_EQ(RefNumber(Get(dst, a2, "Parent")), RefNumber(a));
  EXPECT_EQ(Get(dst, b, "First"), nullptr);

  // /Count as it was (negative: closed); no other key of the source item.
  EXPECT_EQ(Show(dst, Get(dst, a, "Count")), "-2");
  EXPECT_EQ(Show(dst, Get(dst, a1, "Count")), "0");
  EXPECT_EQ(Get(dst, b, "Count"), nullptr);
  EXPECT_EQ(Get(dst, a, "C"), nullptr);
  EXPECT_EQ(Get(dst, a, "F"), nullptr);
  EXPECT_EQ(Get(dst, a1, "A"), nullptr);
}

TEST(OutlineCopy, ActionsBecomeFragmentActions) {
  SourceAndFragment docs(TwoLevelSource());
  DobDoc dst = docs.dst();
  ASSERT_EQ(DSCopyOutlines(docs.src(), dst), 0u);
  const DobObject* root = CatalogValue(dst, "Outlines");
  // A /Dest with the source's page number, to be rewritten by the navigation update.
  EXPECT_EQ(Show(dst, Get(dst, Get(dst, root, "First"), "A")),
            "<< /Type /Action /S /GoToR /F << /Type /Filespec >> /D [5 0 R /Fit] >>");
  EXPECT_EQ(Show(dst, Get(dst, Get(dst, root, "Last"), "A")), "<< /S /URI /URI (u) >>");
}

// A reference inside a copied action names an object of the fragment, never the source's
// number.
TEST(OutlineCopy, ReferencesInsideActionsAreCopied) {
  PdfText pdf = ThreePageSource("/Outlines 10 0 R");
  pdf.Object(10, "<< /First 11 0 R /Last 11 0 R >>");
  pdf.Object(11, "<< /Title (form) /A << /S /SubmitForm /F (http://x) /Fields [53 0 R] >> >>");
  pdf.Object(53, "<< /T (name) /FT /Tx /P 3 0 R >>");
  SourceAndFragment docs(pdf);
  DobDoc dst = docs.dst();
  ASSERT_EQ(DSCopyOutlines(docs.src(), dst), 0u);
  const DobObject* action = Get(dst, Get(dst, CatalogValue(dst, "Outlines"), "First"), "A");
  const DobObject* field = datest::Element(dst, Get(dst, action, "Fields"), 0);
  ASSERT_NE(RefNumber(field), 0u);
  EXPECT_NE(RefNumber(field), 53u);
  // The field's page is no object of the fragment: it is dropped, not dragged along.
  EXPECT_EQ(Show(dst, field, 1, false), "<< /T (name) /FT /Tx /P null >>");
}

struct MalformedCase {
  const char* name;
  const char* item11;  // the first item; item 12 is a plain second item
  ErrorNumber expected;
  friend void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }
};

class OutlineCopyMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(OutlineCopyMalformed, EndsWithTheError) {
  PdfText pdf = ThreePageSource("/Outlines 10 0 R");
  pdf.Object(10, "<< /Type /Outlines /First 11 0 R /Last 12 0 R >>");
  pdf.Object(11, GetParam().item11);
  pdf.Object(12, "<< /Title (B) /Parent 10 0 R /Next 30 0 R >>");
  pdf.Object(30, "<< /Title (C) /Parent 10 0 R /Next 11 0 R >>");  // used by the loop cases
  pdf.Object(31, "7");
  SourceAndFragment docs(pdf);
  sbtest::ReportCapture capture;
  EXPECT_EQ(DSCopyOutlines(docs.src(), docs.dst()), GetParam().expected);
  // The failure is reported where it is found.
  EXPECT_TRUE(capture.Reported(GetParam().expected)) << capture.Text();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutlineCopyMalformed,
    ::testing::Values(
        MalformedCase{"NoTitle", "<< /Parent 10 0 R >>", kErrStringExpected},
        MalformedCase{"TitleNotString", "<< /Title /A >>", kErrStringExpected},
        MalformedCase{"CountNotInteger", "<< /Title (A) /Count 2.5 >>", kErrIntExpected},
        MalformedCase{"FirstNotDictionary", "<< /Title (A) /First 31 0 R >>", kErrDictExpected}),
    [](const auto& info) { return std::string(info.param.name); });

// A /Next or /First chain that leads back stops the copy there: the items copied so far stay,
// one warning goes to the status log, and the copy succeeds.
TEST(OutlineCopy, ALoopEndsTheCopyThereWithOneWarning) {
  const struct {
    const char* item11;
    const char* topLevel;  // titles along the copy's top-level /Next chain
    const char* children;  // titles under the first item
  } cases[] = {
      {"<< /Title (A) /Next 12 0 R >>", "(A)(B)(C)", ""},
      {"<< /Title (A) /First 11 0 R >>", "(A)", ""},
      {"<< /Title (A) /First 10 0 R >>", "(A)", ""},
      {"<< /Title (A) /First 12 0 R /Next 12 0 R >>", "(A)", "(B)(C)"},
  };
  for (const auto& c : cases) {
    PdfText pdf = ThreePageSource("/Outlines 10 0 R");
    pdf.Object(10, "<< /Type /Outlines /First 11 0 R /Last 12 0 R >>");
    pdf.Object(11, c.item11);
    pdf.Object(12, "<< /Title (B) /Parent 10 0 R /Next 30 0 R >>");
    pdf.Object(30, "<< /Title (C) /Parent 10 0 R /Next 11 0 R >>");
    SourceAndFragment docs(pdf);
    sbtest::ReportCapture capture;
    ASSERT_EQ(DSCopyOutlines(docs.src(), docs.dst()), 0u) << c.item11;
    auto titles = [&](const DobObject* parent) {
      std::string all;
      for (const DobObject* item = Get(docs.dst(), parent, "First"); item != nullptr;
           item = Get(docs.dst(), item, "Next")) {
        all += Title(docs.dst(), item);
      }
      return all;
    };
    const DobObject* root = CatalogValue(docs.dst(), "Outlines");
    EXPECT_EQ(titles(root), c.topLevel) << c.item11;
    EXPECT_EQ(titles(Get(docs.dst(), root, "First")), c.children) << c.item11;
    const std::string log = capture.Text();
    const size_t warning = log.find("Warning: The outline leads back");
    EXPECT_NE(warning, std::string::npos) << log;
    EXPECT_EQ(warning, log.rfind("Warning: ")) << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
  }
}

// What was copied before an error stays in the destination.
TEST(OutlineCopy, ItemsBeforeAnErrorStay) {
  PdfText pdf = ThreePageSource("/Outlines 10 0 R");
  pdf.Object(10, "<< /First 11 0 R >>");
  pdf.Object(11, "<< /Title (A) /Next 12 0 R >>");
  pdf.Object(12, "<< /Title 5 >>");
  SourceAndFragment docs(pdf);
  sbtest::ReportCapture quiet;
  EXPECT_EQ(DSCopyOutlines(docs.src(), docs.dst()), kErrStringExpected);
  const DobObject* root = CatalogValue(docs.dst(), "Outlines");
  EXPECT_EQ(Title(docs.dst(), Get(docs.dst(), root, "First")), "(A)");
}

// Item n (from 11) holds item n + 1 as its only child, or as its successor.
PdfText ChainSource(int items, const char* link) {
  PdfText pdf = ThreePageSource("/Outlines 10 0 R");
  pdf.Object(10, "<< /First 11 0 R >>");
  for (int n = 11; n < 11 + items; ++n) {
    std::string body = "<< /Title (" + std::to_string(n) + ")";
    if (n + 1 < 11 + items) body += std::string(" /") + link + " " + std::to_string(n + 1) + " 0 R";
    pdf.Object(n, body + " >>");
  }
  return pdf;
}

TEST(OutlineCopy, VeryDeepOutlineEndsWithAnError) {
  SourceAndFragment docs(ChainSource(100000, "First"));
  sbtest::ReportCapture quiet;
  EXPECT_EQ(DSCopyOutlines(docs.src(), docs.dst()), kErrMalformedObject);
}

TEST(OutlineCopy, LongLevelIsCopiedWhole) {
  constexpr int kItems = 100000;
  SourceAndFragment docs(ChainSource(kItems, "Next"));
  DobDoc dst = docs.dst();
  ASSERT_EQ(DSCopyOutlines(docs.src(), dst), 0u);
  const DobObject* root = CatalogValue(dst, "Outlines");
  int count = 0;
  const DobObject* last = nullptr;
  for (const DobObject* item = Get(dst, root, "First"); item != nullptr;
       item = Get(dst, item, "Next")) {
    last = item;
    ++count;
  }
  EXPECT_EQ(count, kItems);
  EXPECT_EQ(RefNumber(last), RefNumber(Get(dst, root, "Last")));
  EXPECT_EQ(Title(dst, last), "(" + std::to_string(10 + kItems) + ")");
}

}  // namespace outline_copy_test
