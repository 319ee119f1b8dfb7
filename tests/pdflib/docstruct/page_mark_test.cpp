// The page text mark: the content stream added to every page, the numbers and text in it, the
// font entered in the resources, and pages whose contents or resources come in every form.
#include "pdflib/docstruct/page_mark.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <string>

#include "pdflib/docstruct/page_moving.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/funnel.h"
#include "core/error_numbers.h"
#include "tests/pdflib/docstruct/nav_copy_fixture.h"
#include "tests/pdflib/document/doc_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"

namespace page_mark_test {

using navtest::Get;
using navtest::OpenedDoc;
using navtest::PdfText;
using navtest::RefNumber;
using navtest::Show;

// The exact text the font resource tests expect for the mark's font entry, in the key order the
// mark writes it. Every DSMarkPages call here passes Helvetica, the font this entry names.
constexpr const char kFont[] =
    "<< /Type /Font /Subtype /Type1 /Name /AriMarkFont /BaseFont /Helvetica "
    "/Encoding /MacRomanEncoding >>";

// Pages 3..7 under root 2, which holds inherited resources:
// 3: one stream, own /ProcSet [/PDF]; 4: two streams, /ProcSet [/PDF /Text] and a font;
// 5: no /Contents and no /Resources; 6 and 7: share the indirect contents array 12 and the
// resources 13.
PdfText MarkSource() {
  PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // The root's resources, with F1 and ProcSet [/PDF], are inherited by page 5 only.
  // InheritedResourcesStayInForce checks that marking page 5 leaves this dictionary as it was.
  pdf.Object(2,
             "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] /Count 5 "
             "/MediaBox [0 0 612 792] /Resources << /Font << /F1 9 0 R >> /ProcSet [/PDF] >> >>");
  // Page 3's own ProcSet lacks /Text, so the mark has to add it. Its single stream reference must
  // also become an array.
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 10 0 R /Resources << /ProcSet [/PDF] >> >>");
  // Page 4 already lists /Text, so an expected [/PDF /Text] shows the name is not added a second
  // time.
  pdf.Object(4,
             "<< /Type /Page /Parent 2 0 R /Contents [10 0 R 11 0 R] "
             "/Resources << /ProcSet [/PDF /Text] /Font << /F2 9 0 R >> >> >>");
  // Page 5 has neither contents nor resources: the mark becomes its only contents element, and it
  // gets resources of its own.
  pdf.Object(5, "<< /Type /Page /Parent 2 0 R >>");
  // Pages 6 and 7 share array 12 and resources 13, so marking them must neither nest the array nor
  // add the mark to it twice.
  pdf.Object(6, "<< /Type /Page /Parent 2 0 R /Contents 12 0 R /Resources 13 0 R >>");
  pdf.Object(7, "<< /Type /Page /Parent 2 0 R /Contents 12 0 R /Resources 13 0 R >>");
  pdf.Object(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  pdf.Object(10, "<< /Length 2 >>\nstream\nq \nendstream");
  pdf.Object(11, "<< /Length 2 >>\nstream\nQ \nendstream");
  pdf.Object(12, "[10 0 R 11 0 R]");
  // An empty Font dictionary, so the mark's font becomes its only entry on pages 6 and 7.
  pdf.Object(13, "<< /Font << >> >>");
  return pdf;
}

// The value of key in page object `page` (or any object), loaded.
DobObject* PageGet(DobDoc doc, uint32_t page, const char* key) {
  // Reads key from the object numbered `page` through a reference; MissingArguments relies on this
  // giving nullptr when the key is absent.
  const DobObject reference = datest::Ref(page);
  return Get(doc, &reference, key);
}

std::string StreamData(DobDoc doc, const DobObject* stream) {
  DobObject* resolved = nullptr;
  // Each failing step returns a marker string instead of data, so a failed comparison shows which
  // step broke.
  if (DobResolve(stream, &resolved, datest::PagesHeap(doc), doc) != 0) return "unresolved";
  const void* data = nullptr;
  int32_t length = 0;
  if (DobGetStreamData(resolved, &data) != 0 || data == nullptr) return "no data";
  DobGetStreamMemoryLength(resolved, &length);
  return std::string(static_cast<const char*>(data), static_cast<size_t>(length));
}

// The content of the mark added last to a page.
std::string MarkOf(DobDoc doc, uint32_t page) {
  // Takes the last element because the mark goes after a page's existing streams, e.g. page 3
  // becomes [10 0 R mark]. A length below 1 yields "no contents".
  const DobObject* contents = PageGet(doc, page, "Contents");
  const int32_t length = datest::Length(doc, contents);
  if (length < 1) return "no contents";
  return StreamData(doc, datest::Element(doc, contents, length - 1));
}

std::string Expected(const std::string& x, const std::string& y, const std::string& text) {
  // The whole content stream the mark writes, with x, y and text already formatted and escaped by
  // the caller; for example 72 << 16 gives x "72.000000".
  return " BT 1 0 0 1 0 0 cm  1 0 0 1 0 0 Tm " + x + " " + y +
         " TD 0 0 0 rg /AriMarkFont 18 Tf (" + text + ") Tj T* ET";
}

// Each test opens a fresh MarkSource and marks all five pages once in SetUp.
class PageMarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(source_.openResult(), 0u);
    // Positions are 16.16 fixed point, so 72 << 16 and 720 << 16 are 72.0 and 720.0. The C++
    // literal holds parentheses and one backslash, which the mark must escape.
    ASSERT_EQ(DSMarkPages(doc(), "Draft (v1) \\ x", "Helvetica", 0, 72 << 16, 720 << 16), 0u);
  }
  DobDoc doc() const { return source_.doc(); }
  std::string Contents(uint32_t page) { return Show(doc(), PageGet(doc(), page, "Contents")); }
  std::string Resources(uint32_t page, const char* key) {
    // With depth 3, font dictionaries appear inline in the shown text; depth 0 leaves a reference
    // as "n 0 R".
    return Show(doc(), Get(doc(), PageGet(doc(), page, "Resources"), key), 3);
  }

  OpenedDoc source_{MarkSource()};
};

TEST_F(PageMarkTest, EveryPageGetsTheMarkStream) {
  // The escaped text: each parenthesis gains a backslash and the single backslash is doubled.
  const std::string expected = Expected("72.000000", "720.000000", "Draft \\(v1\\) \\\\ x");
  for (uint32_t page = 3; page <= 7; ++page) EXPECT_EQ(MarkOf(doc(), page), expected) << page;
  const DobObject* mark = datest::Element(doc(), PageGet(doc(), 5, "Contents"), 0);
  EXPECT_NE(RefNumber(mark), 0u);
  // The mark on page 5 is an indirect stream whose /Length equals the length of the expected text.
  EXPECT_EQ(Show(doc(), mark), "stream<< /Length " + std::to_string(expected.size()) + " >>");
}

TEST_F(PageMarkTest, ContentsOfEveryForm) {
  // The object number of page 3's new second contents element, the mark stream.
  const std::string mark3 = std::to_string(RefNumber(datest::Element(
      doc(), PageGet(doc(), 3, "Contents"), 1)));
  EXPECT_EQ(Contents(3), "[10 0 R " + mark3 + " 0 R]");
  // Page 4's two streams plus the mark.
  EXPECT_EQ(datest::Length(doc(), PageGet(doc(), 4, "Contents")), 3);
  EXPECT_EQ(datest::Length(doc(), PageGet(doc(), 5, "Contents")), 1);
  // A shared indirect array is resolved, not nested, and not extended for every page using it.
  for (uint32_t page : {6u, 7u}) {
    const DobObject* contents = PageGet(doc(), page, "Contents");
    // Each page has its own three-element array: the shared array's two references followed by its
    // own mark.
    EXPECT_EQ(datest::Length(doc(), contents), 3) << page;
    EXPECT_EQ(RefNumber(datest::Element(doc(), contents, 0)), 10u) << page;
    EXPECT_EQ(RefNumber(datest::Element(doc(), contents, 1)), 11u) << page;
  }
  const DobObject shared = datest::Ref(12);
  // The shared array object is left untouched.
  EXPECT_EQ(Show(doc(), &shared), "[10 0 R 11 0 R]");
}

TEST_F(PageMarkTest, ProcSetGainsTextOnce) {
  EXPECT_EQ(Resources(3, "ProcSet"), "[/PDF /Text]");
  EXPECT_EQ(Resources(4, "ProcSet"), "[/PDF /Text]");
  // Resources 13 had no ProcSet, and none is created for the mark.
  EXPECT_EQ(Resources(6, "ProcSet"), "none");
}

TEST_F(PageMarkTest, FontEnteredBesideTheOthers) {
  EXPECT_EQ(Resources(3, "Font"), std::string("<< /AriMarkFont ") + kFont + " >>");
  // The page's own F2 stays first, and the mark's font follows it.
  EXPECT_EQ(Resources(4, "Font"),
            std::string("<< /F2 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> "
                        "/AriMarkFont ") + kFont + " >>");
  EXPECT_EQ(Resources(6, "Font"), std::string("<< /AriMarkFont ") + kFont + " >>");
}

// A page that inherits its resources keeps what it inherits; its ancestor is unchanged.
TEST_F(PageMarkTest, InheritedResourcesStayInForce) {
  const DobObject* own = PageGet(doc(), 5, "Resources");
  // Page 5 now has resources of its own, held indirectly, built from the inherited ones.
  ASSERT_NE(RefNumber(own), 0u);
  EXPECT_EQ(Resources(5, "Font"),
            std::string("<< /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> "
                        "/AriMarkFont ") + kFont + " >>");
  EXPECT_EQ(Resources(5, "ProcSet"), "[/PDF /Text]");
  const DobObject* inherited = PageGet(doc(), 2, "Resources");
  EXPECT_EQ(Show(doc(), inherited, 4),
            "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> "
            "/ProcSet [/PDF] >>");
}

// Fixed is 16.16: 1 is 1/65536, which is about 0.0000153, so "0.000015". 512 is exactly 0.0078125,
// a tie that rounds to the even digit, giving 0.007812. 1536 is 0.0234375, which rounds up to
// 0.023438. The two limits check the extreme values.
TEST(PageMark, NumbersWithSixDecimalsWhateverTheLocale) {
  struct Case {
    Fixed x;
    const char* expected;
  };
  const Case cases[] = {
      {0, "0.000000"},           {1, "0.000015"},
      {-1, "-0.000015"},         {512, "0.007812"},       // a tie goes to the even digit
      {1536, "0.023438"},        {0x8000, "0.500000"},
      {-0x18000, "-1.500000"},   {65535, "0.999985"},
      {INT32_MAX, "32767.999985"}, {INT32_MIN, "-32768.000000"},
  };
  // The name is copied into a string, because a later setlocale call may overwrite the returned
  // text.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous != nullptr ? previous : "C";
  // A German numeric locale uses a comma as the decimal separator, so locale-dependent formatting
  // would put commas into the mark.
  const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  for (const Case& c : cases) {
    // A fresh document for each case, because marking the same document again would add another
    // mark stream.
    OpenedDoc doc(MarkSource());
    ASSERT_EQ(DSMarkPages(doc.doc(), "m", "Helvetica", 0, c.x, 720 << 16), 0u);
    EXPECT_EQ(MarkOf(doc.doc(), 3), Expected(c.expected, "720.000000", "m")) << c.x;
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
  // The skip comes after the loop, so the cases were still checked in whatever locale was in
  // force.
  if (!german) GTEST_SKIP() << "checked in the C locale only: no German locale";
}

TEST(PageMark, MissingArguments) {
  OpenedDoc doc(MarkSource());
  EXPECT_EQ(DSMarkPages(doc.doc(), nullptr, "Helvetica", 0, 0, 0), kErrNullParameter);
  EXPECT_EQ(DSMarkPages(doc.doc(), "m", nullptr, 0, 0, 0), kErrNullParameter);
  EXPECT_EQ(DSAddMarkToAllPages(doc.doc(), nullptr, "Helvetica"), kErrNullParameter);
  // The argument checks fail before any page is touched, so page 5 still has no Contents.
  EXPECT_EQ(PageGet(doc.doc(), 5, "Contents"), nullptr);
}

// A page that cannot be looked up ends the mark; the pages before it stay marked.
TEST(PageMark, ErrorOnALaterPageKeepsEarlierMarks) {
  PdfText pdf = MarkSource();
  // The second kid, object 8, is a string and not a page.
  pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 8 0 R] /Count 2 >>");
  pdf.Object(8, "(not a page)");
  OpenedDoc doc(pdf);
  sbtest::ReportCapture quiet;
  EXPECT_NE(DSMarkPages(doc.doc(), "m", "Helvetica", 0, 0, 0), 0u);
  // Page 3 keeps its mark: [10 0 R mark].
  EXPECT_EQ(datest::Length(doc.doc(), PageGet(doc.doc(), 3, "Contents")), 2);
}

// The marked document is a valid PDF whose pages show the text.
TEST(PageMark, SavedDocumentShowsTheMark) {
  OpenedDoc source(MarkSource());
  ASSERT_EQ(source.openResult(), 0u);
  DobDoc fragment = nullptr;
  // A raw document rather than the fixture, because SaveAndClose closes it.
  ASSERT_EQ(DobDocNew(&fragment), 0u);
  // The funnel must stay connected while pages are appended, and it is disconnected before saving.
  ASSERT_EQ(DobDocConnectFunnel(source.doc(), fragment), 0u);
  ASSERT_EQ(DSAppendPages(fragment, kDSAppendAtEnd, source.doc(), 0, 5, nullptr, 0, 0, 0,
                          kDSLinksNone, nullptr),
            0u);
  ASSERT_EQ(DSMarkPages(fragment, "Draft (v1)", "Helvetica", 0, 72 << 16, 720 << 16), 0u);
  testsupport::TempDir dir;
  const std::string output = dir.File("marked.pdf");
  ASSERT_EQ(DobDocDisconnectFunnel(source.doc(), fragment), 0u);
  ASSERT_EQ(doctest::SaveAndClose(fragment, output), 0u);
  if (!doctest::HaveTool("qpdf") || !doctest::HaveTool("pdftotext")) {
    GTEST_SKIP() << "qpdf and pdftotext are needed to check the output";
  }
  std::string report;
  EXPECT_EQ(doctest::RunCommand("qpdf --check '" + output + "'", &report), 0) << report;
  std::string text;
  // -f 5 -l 5 extracts only page 5, the fifth appended page. The extracted text shows the words
  // unescaped.
  EXPECT_EQ(doctest::RunCommand("pdftotext -f 5 -l 5 '" + output + "' - 2>/dev/null", &text), 0);
  EXPECT_NE(text.find("Draft (v1)"), std::string::npos) << text;
}

}  // namespace page_mark_test
