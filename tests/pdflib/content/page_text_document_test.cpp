// Text items of pages of real documents: fonts with ToUnicode CMaps and base encodings, form
// XObjects read from the document, compressed and split contents, rotated pages; and the sample
// file whose font carries a ToUnicode CMap.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "pdflib/content/cp_context.h"
#include "pdflib/content/text_items.h"
#include "core/error_numbers.h"
#include "pdflib/docstruct/page_tree.h"
#include "tests/pdflib/docstruct/doc_fixture.h"
#include "tests/pdflib/stream/stream_helpers.h"
#include "tests/support/fixtures.h"

namespace page_text_document_test {

constexpr Fixed kOne = 0x10000;

struct PageItem {
  std::u16string text;
  Fixed x;
  Fixed y;
};

// Parses page index of the document and reads its items back; the page is released after.
std::vector<PageItem> PageItems(DobDoc document, int32_t index, ErrorNumber* errorOut) {
  std::vector<PageItem> items;
  dsPage page = nullptr;
  *errorOut = DSAcquirePage(document, index, &page);
  if (*errorOut != 0) return items;
  *errorOut = CPParsePage(document, page);
  if (*errorOut == 0) {
    int32_t count = 0;
    EXPECT_EQ(CPGetPageMarkingObjectCount(page, &count), 0u);
    for (int32_t i = 0; i < count; ++i) {
      CPMarkingObject* object = nullptr;
      EXPECT_EQ(CPGetPageMarkingObject(page, i, &object), 0u);
      PageItem item{};
      uint32_t units = CPMarkingObjectTextUnits(object);
      for (uint32_t u = 0; u < units; ++u) item.text += CPMarkingObjectTextUnit(object, u);
      CPGetMarkingObjectPosition(object, &item.x, &item.y);
      items.push_back(item);
    }
  } else {
    CPParseContext context = nullptr;
    DSGetPageParse(page, &context);
    EXPECT_EQ(context, nullptr) << "a failed parse leaves no context in the page";
  }
  EXPECT_EQ(DSReleasePage(page), 0u);
  return items;
}

std::string Stream(const std::string& dictionary, const std::string& data) {
  return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
         "\nendstream";
}

std::string Deflated(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size,
           reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()));
  out.resize(size);
  return out;
}

dstest::PdfText SampleDocument() {
  dstest::PdfText pdf;
  pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Object(2,
             "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 "
             "/MediaBox [0 0 612 792] /Resources 7 0 R >>");
  // Page 0: a font with a base encoding and a CMap, two forms and an image.
  pdf.Object(3, "<< /Type /Page /Parent 2 0 R /Contents 10 0 R >>");
  pdf.Object(10, Stream("", "BT /F1 12 Tf 72 700 Td (A\\216) Tj ET /Fm1 Do /Im1 Do /Fm2 Do "
                            "/Fm1 Do"));
  // Page 1: contents split over two streams, joined without a separator.
  pdf.Object(4, "<< /Type /Page /Parent 2 0 R /Contents [11 0 R 12 0 R] >>");
  pdf.Object(11, Stream("", "BT 1 2 Td (Hel"));
  pdf.Object(12, Stream("", "lo) Tj ET"));
  // Page 2: rotated, compressed contents.
  const std::string rotated = Deflated("BT 72 700 Td (R) Tj ET");
  pdf.Object(5, "<< /Type /Page /Parent 2 0 R /Rotate 90 /Contents 13 0 R >>");
  pdf.Object(13, Stream("/Filter /FlateDecode", rotated));
  // Page 3: no contents at all.
  pdf.Object(6, "<< /Type /Page /Parent 2 0 R >>");

  pdf.Object(7,
             "<< /Font << /F1 8 0 R >> /XObject << /Fm1 20 0 R /Fm2 21 0 R /Im1 22 0 R >> >>");
  pdf.Object(8,
             "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /MacRomanEncoding "
             "/ToUnicode 9 0 R >>");
  pdf.Object(9, Stream("", "beginbfchar <0041> <0061> endbfchar"));
  // A matrix of four elements keeps the identity's e and f; one of five sets e alone.
  pdf.Object(20, Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [2 0 0 2]",
                        "BT /F1 12 Tf 10 20 Td (A) Tj ET /Fm2 Do"));
  pdf.Object(21, Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [1 0 0 1 5]",
                        "BT (C) Tj ET"));
  pdf.Object(22, Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                        "/ColorSpace /DeviceGray",
                        "x"));
  return pdf;
}

TEST(PageTextDocument, ItemsOfEveryPage) {
  dstest::OpenedDoc doc(SampleDocument());
  ASSERT_EQ(doc.openResult(), 0u);
  ErrorNumber error = 0;

  std::vector<PageItem> page0 = PageItems(doc.doc(), 0, &error);
  ASSERT_EQ(error, 0u);
  ASSERT_EQ(page0.size(), 4u);
  // MacRoman 0x8E is e acute; A goes through the CMap.
  EXPECT_EQ(page0[0].text, u"a\u00E9");
  EXPECT_EQ(page0[0].x, 72 * kOne);
  EXPECT_EQ(page0[0].y, 700 * kOne);
  // The form's text keeps its raw code; its nested Do is ignored.
  EXPECT_EQ(page0[1].text, u"A");
  EXPECT_EQ(page0[1].x, 20 * kOne);
  EXPECT_EQ(page0[1].y, 40 * kOne);
  EXPECT_EQ(page0[2].text, u"C");
  EXPECT_EQ(page0[2].x, 5 * kOne);
  EXPECT_EQ(page0[2].y, 0);
  EXPECT_EQ(page0[3].text, u"A");

  std::vector<PageItem> page1 = PageItems(doc.doc(), 1, &error);
  ASSERT_EQ(error, 0u);
  ASSERT_EQ(page1.size(), 1u);
  EXPECT_EQ(page1[0].text, u"Hello");

  std::vector<PageItem> page2 = PageItems(doc.doc(), 2, &error);
  ASSERT_EQ(error, 0u);
  ASSERT_EQ(page2.size(), 1u);
  EXPECT_EQ(page2[0].x, 45875200);
  EXPECT_EQ(page2[0].y, 35389657);

  std::vector<PageItem> page3 = PageItems(doc.doc(), 3, &error);
  EXPECT_EQ(error, 0u);
  EXPECT_TRUE(page3.empty());
}

TEST(PageTextDocument, PageAccessorsNeedAParsedPage) {
  dstest::OpenedDoc doc(SampleDocument());
  ASSERT_EQ(doc.openResult(), 0u);
  dsPage page = nullptr;
  ASSERT_EQ(DSAcquirePage(doc.doc(), 0, &page), 0u);
  int32_t count = -1;
  EXPECT_EQ(CPGetPageMarkingObjectCount(page, &count), kErrParseContents);
  EXPECT_EQ(count, 0);
  CPMarkingObject* object = nullptr;
  EXPECT_EQ(CPGetPageMarkingObject(page, 0, &object), kErrParseContents);
  EXPECT_EQ(object, nullptr);
  DSReleasePage(page);
}

// The sample whose Type0 fonts carry ToUnicode CMaps. The first font maps one code to a whole
// Arabic word and the others to single units ("habibi"); the second pairs most codes with empty
// strings, which make no entries, and maps 0x03A3 to the Arabic word and a space. Every unit of
// a destination is kept, as pdftotext reads them.
TEST(PageTextDocument, ToUnicodeSample) {
  dstest::OpenedDoc doc(testsupport::CorpusPath("tounicode-cmap.pdf"));
  ASSERT_EQ(doc.openResult(), 0u);
  ErrorNumber error = 0;
  std::vector<PageItem> items = PageItems(doc.doc(), 0, &error);
  ASSERT_EQ(error, 0u);
  ASSERT_EQ(items.size(), 2u);
  const std::u16string habibi = u"\u062D\u064E\u0628\u064A\u0628\u064A";
  EXPECT_EQ(items[0].text, habibi + u" habibi");
  EXPECT_EQ(items[1].text, std::u16string(u"\u0003\u03F2\u0392\u03F4\u0392\u02F4") + habibi + u" ");
  // 16 0 0 -16 83 97.851562 Tm under 0.75 0 0 0.75 0 0 cm and 1 0 0 -1 0 841.889764 cm, each
  // number and product rounded by the 16.16 rules (about 62.25, 768.504).
  for (const PageItem& item : items) {
    EXPECT_EQ(item.x, 4079616);
    EXPECT_EQ(item.y, 50364685);
  }
}

// Pages of the committed fixtures whose contents hold comments (a line before BT, inside a
// dictionary and an array operand, after operators and numbers, one left open at the end of a
// contents array's first stream), operators of a later version inside BX ... EX, tokens ended
// by delimiters rather than blanks, and a font named in a legacy double-byte encoding: each
// shows its label where it would without them.
TEST(PageTextDocument, CommentsCompatibilitySectionsAndDelimitersOfTheFixtures) {
  const struct {
    const char* file;
    std::vector<std::u16string> labels;
  } cases[] = {
      {"content-comments.pdf", {u"Alpha", u"Beta", u"Gamma", u"Delta"}},
      {"content-compat-sections.pdf", {u"Epsilon", u"Zeta"}},
      {"content-delimiters.pdf", {u"Eta", u"Theta", u"Iota", u"Kappa", u"Lambda", u"Mu"}},
      {"name-high-bytes.pdf", {u"High bytes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    dstest::OpenedDoc doc(std::string(QUORVEX_SOURCE_DIR) + "/tests/fixtures/real-world/" +
                          c.file);
    ASSERT_EQ(doc.openResult(), 0u);
    for (size_t index = 0; index < c.labels.size(); ++index) {
      SCOPED_TRACE(index);
      ErrorNumber error = 0;
      const std::vector<PageItem> items =
          PageItems(doc.doc(), static_cast<int32_t>(index), &error);
      EXPECT_EQ(error, 0u);
      ASSERT_EQ(items.size(), 1u);
      EXPECT_EQ(items[0].text, c.labels[index]);
      EXPECT_EQ(items[0].x, 72 * kOne);
      EXPECT_EQ(items[0].y, 700 * kOne);
    }
  }
}

// A /Differences array whose codes 128 and 157 are references to integers (objects placed
// first in the file) among 261 entries: the references are read as the numbers they lead to,
// so the Euro and z caron show, and the font loads without a report: a font never fails its
// page.
TEST(PageTextDocument, DifferencesCodesGivenByReferenceAreTheirNumbers) {
  sbtest::ReportCapture reports;
  dstest::OpenedDoc doc(std::string(QUORVEX_SOURCE_DIR) +
                        "/tests/fixtures/real-world/differences-indirect-codes.pdf");
  ASSERT_EQ(doc.openResult(), 0u);
  ErrorNumber error = 0;
  const std::vector<PageItem> items = PageItems(doc.doc(), 0, &error);
  EXPECT_EQ(error, 0u);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, u"Price \u20AC 10 \u017E");
  EXPECT_EQ(reports.Text().find("Error"), std::string::npos) << reports.Text();
}

// The same where a code and a name are given through a reference to a reference: read at the
// end of the chain, "ABC" shows as "ZBC".
TEST(PageTextDocument, DifferencesEntriesReachedThroughAReferenceToAReference) {
  sbtest::ReportCapture reports;
  dstest::OpenedDoc doc(std::string(QUORVEX_SOURCE_DIR) +
                        "/tests/fixtures/real-world/reference-to-reference.pdf");
  ASSERT_EQ(doc.openResult(), 0u);
  ErrorNumber error = 0;
  const std::vector<PageItem> items = PageItems(doc.doc(), 0, &error);
  EXPECT_EQ(error, 0u);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text, u"ZBC");
  EXPECT_EQ(reports.Text().find("Error"), std::string::npos) << reports.Text();
}

}  // namespace page_text_document_test
