// Parsing pages of real documents: contents, fonts and forms read through the document source.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "pdflib/content/cp_context.h"
#include "pdflib/content/text_items.h"
#include "pdflib/docstruct/page_tree.h"
#include "tests/pdflib/content/text_source_fixture.h"
#include "tests/pdflib/docstruct/doc_fixture.h"
#include "tests/pdflib/parser/parse_fixture.h"

namespace cp_parse_page_test {

using cptest::QuietReports;
using dstest::OpenedDoc;
using dstest::PdfText;

// Compresses with zlib at level 9 into a buffer sized by compressBound, the worst case for this
// input, then shrinks it to the size compress2 wrote back. The result is raw zlib data, which is
// the form a /FlateDecode stream holds.
std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

// Builds the text of a stream object. /Length is the byte count of data alone; the newline before
// endstream is not counted. The caller's extra entries go after /Length in the same dictionary.
std::string Stream(const std::string& entries, const std::string& data) {
  return "<< /Length " + std::to_string(data.size()) + " " + entries + " >>\nstream\n" + data +
         "\nendstream";
}

// One marking object as read back from a parsed page: its text units joined in order, and the
// position CPGetMarkingObjectPosition gives.
struct PageText {
  std::u16string text;
  Fixed x;
  Fixed y;
};

// Catalog 1, pages node 2 (whose /Resources are inherited), pages 10, 11, ... with the given
// page dictionaries.
PdfText Document(const std::vector<std::string>& pages) {
  PdfText text;
  text.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  std::string kids;
  for (size_t i = 0; i < pages.size(); ++i) {
    kids += std::to_string(10 + i) + " 0 R ";
    text.Object(static_cast<int>(10 + i), "<< /Type /Page /Parent 2 0 R " + pages[i] + " >>");
  }
  text.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) +
                     " /Resources 3 0 R /MediaBox [0 0 612 792] >>");
  // The shared resources cover three fonts. F1 maps text through a ToUnicode CMap. F2 uses plain
  // MacRoman. F3 has a /Differences array that remaps only code 1, so every other code falls back
  // to MacRoman. The XObjects are two forms, an image, and stream 9, which has no /Subtype.
  text.Object(3,
              "<< /Font << /F1 4 0 R /F2 << /Type /Font /Encoding /MacRomanEncoding >> "
              "/F3 << /Type /Font /Encoding << /BaseEncoding /MacRomanEncoding /Differences [1 /a] >> >> >> "
              "/XObject << /Fm1 6 0 R /Im1 7 0 R /Fm4 8 0 R /NoType 9 0 R >> >>");
  // The bfchar entry maps code <0041> to U+0061, so text shown with F1 turns A into a.
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin\n1 begincodespacerange\n<0000> <FFFF>\n"
      "endcodespacerange\n1 beginbfchar\n<0041> <0061>\nendbfchar\nend";
  text.Object(4, "<< /Type /Font /ToUnicode 5 0 R >>");
  text.Object(5, Stream("/Filter /FlateDecode", Deflate(cmap)));
  // Fm1 scales by 2 and moves by 10. Its own contents call /Fm1 Do again, which the page tests
  // expect to be passed over.
  text.Object(6, Stream("/Subtype /Form /Matrix [2 0 0 2 10 10]",
                        "BT 5 5 Td (form) Tj ET /Fm1 Do"));
  text.Object(7, Stream("/Subtype /Image /Width 1 /Height 1", "x"));
  // The /Matrix has only four entries, so FormsThroughTheDocumentResources checks that e and f
  // keep their identity values of zero.
  text.Object(8, Stream("/Subtype /Form /Matrix [3 0 0 3]", "BT 5 5 Td (four) Tj ET"));
  text.Object(9, Stream("", "BT (untyped) Tj ET"));
  return text;
}

// Parses page index and reads its items back; the page is released afterwards.
ErrorNumber ParsePage(DobDoc document, int32_t index, std::vector<PageText>* items) {
  // Acquires the page, parses it, then checks that the stored context is null exactly when the
  // parse failed. Items are read only after a successful parse, so a failed page leaves items
  // untouched. The page is released on every path after a successful acquire.
  dsPage page = nullptr;
  EXPECT_EQ(DSAcquirePage(document, index, &page), 0u);
  if (page == nullptr) return kErrBadParameter;
  ErrorNumber err = CPParsePage(document, page);
  CPParseContext stored = nullptr;
  EXPECT_EQ(DSGetPageParse(page, &stored), 0u);
  EXPECT_EQ(stored == nullptr, err != 0);
  int32_t count = 0;
  if (err == 0) {
    EXPECT_EQ(CPGetPageMarkingObjectCount(page, &count), 0u);
  }
  for (int32_t i = 0; i < count; ++i) {
    CPMarkingObject* item = nullptr;
    EXPECT_EQ(CPGetPageMarkingObject(page, i, &item), 0u);
    if (item == nullptr) continue;
    PageText entry{};
    // The text is built one UTF-16 unit at a time, in the order CPMarkingObjectTextUnit indexes
    // them.
    for (uint32_t u = 0; u < CPMarkingObjectTextUnits(item); ++u) {
      entry.text += CPMarkingObjectTextUnit(item, u);
    }
    CPGetMarkingObjectPosition(item, &entry.x, &entry.y);
    items->push_back(entry);
  }
  EXPECT_EQ(DSReleasePage(page), 0u);
  return err;
}

// Each item's text is followed by "|", so empty items still show and order is kept. For example,
// items "a" and "b" give "a|b|", and no items give "".
std::u16string Texts(const std::vector<PageText>& items) {
  std::u16string all;
  for (const PageText& item : items) all += item.text + u"|";
  return all;
}

TEST(ContentPages, ContentsOfEveryShape) {
  QuietReports quiet;
  const std::string big = "BT (first) Tj ET " + std::string(20000, ' ') + "BT (second) Tj ET";
  PdfText text = Document({
      "",                                  // no /Contents
      "/Contents []",                      // empty array
      "/Contents [20 0 R 21 0 R 22 0 R]",  // joined, one of them compressed
      "/Contents 20 0 R",
      "/Contents 5",                       // neither stream nor array
      "/Contents [23 0 R 24 0 R]",         // the second stream is damaged
  });
  // The three streams, joined without a separator, make "BT (Hello) Tj ET". The middle one is
  // compressed, so decoded and plain streams must join byte for byte.
  text.Object(20, Stream("", "BT (He"));
  text.Object(21, Stream("/Filter /FlateDecode", Deflate("llo) Tj")));
  text.Object(22, Stream("", " ET"));
  // The 20000 blanks push "second" past the first 16000-byte buffer, so this stream ends in a
  // later fill.
  text.Object(23, Stream("", big));
  std::string damaged = Deflate("BT (lost) Tj ET");
  // Flipping bits in byte 3, inside the compressed data after the two-byte zlib header, makes
  // inflation of this stream fail.
  damaged[3] = static_cast<char>(damaged[3] ^ 0x77);
  text.Object(24, Stream("/Filter /FlateDecode", damaged));
  OpenedDoc doc(text);
  ASSERT_EQ(doc.openResult(), 0u);
  struct Case {
    ErrorNumber error;
    std::u16string texts;
  };
  const Case cases[] = {
      {0, u""},
      {kErrContentsEmpty, u""},
      {0, u"Hello|"},
      {0, u""},  // the first stream alone ends inside its string, which is dropped
      {0, u""},
      {0, u"first|second|"},  // the damaged stream ends the contents where it begins
  };
  // Page index i is checked against cases[i]; the six cases follow the six page dictionaries in
  // order.
  for (int32_t index = 0; index < 6; ++index) {
    SCOPED_TRACE(index);
    std::vector<PageText> items;
    EXPECT_EQ(ParsePage(doc.doc(), index, &items), cases[index].error);
    EXPECT_EQ(Texts(items), cases[index].texts);
  }
}

// Contents under a filter the library does not decode would be read as drawing commands and
// fail at some byte as a bad token: the page is refused with 13005, whose report names the
// filter. A later stream of an array ends the contents there, as a damaged one does.
TEST(ContentPages, ContentsUnderAFilterThatIsNotDecodedAreRefusedNamingIt) {
  // Page 2 is the array [27 25]. Stream 27 is read normally, and the unsupported filter on stream
  // 25 ends the contents there.
  PdfText text = Document({"/Contents 25 0 R", "/Contents 26 0 R", "/Contents [27 0 R 25 0 R]",
                           "/Contents 28 0 R", "/Contents 29 0 R"});
  text.Object(25, Stream("/Filter /ASCIIHexDecode", "425420282920546a204554>"));
  // For a filter array, the report names every filter in order, including FlateDecode, which is
  // supported on its own.
  text.Object(26, Stream("/Filter [/ASCII85Decode /FlateDecode]", "GapQh0E=F,0U\\H3T~>"));
  text.Object(27, Stream("", "BT (first) Tj ET "));
  // Even a one-filter array of DCTDecode is refused, although the bytes are plain drawing text.
  text.Object(28, Stream("/Filter [/DCTDecode]", "BT (x) Tj ET"));
  // FlateDecode inside a one-element array is decoded like the bare name.
  text.Object(29, Stream("/Filter [/FlateDecode]", Deflate("BT (decoded) Tj ET")));
  OpenedDoc doc(text);
  ASSERT_EQ(doc.openResult(), 0u);
  const struct {
    ErrorNumber error;
    std::u16string texts;
    const char* detail;
  } cases[] = {
      {kErrCompressionUnsupported, u"", "  The stream filter /ASCIIHexDecode is not supported."},
      {kErrCompressionUnsupported, u"",
       "  The stream filter /ASCII85Decode /FlateDecode is not supported."},
      {0, u"first|", "  The stream filter /ASCIIHexDecode is not supported."},
      {kErrCompressionUnsupported, u"", "  The stream filter /DCTDecode is not supported."},
      {0, u"decoded|", nullptr},
  };
  for (int32_t index = 0; index < 5; ++index) {
    SCOPED_TRACE(index);
    // A fresh capture for each page, so each case sees only its own reports.
    parsetest::ReportCapture reports;
    std::vector<PageText> items;
    EXPECT_EQ(ParsePage(doc.doc(), index, &items), cases[index].error);
    EXPECT_EQ(Texts(items), cases[index].texts);
    const std::string log = reports.Text();
    if (cases[index].detail == nullptr) {
      EXPECT_TRUE(reports.NothingReported()) << log;
      continue;
    }
    EXPECT_TRUE(reports.Reported(kErrCompressionUnsupported)) << log;
    // The detail must appear as a whole line ending in CR LF, and no (12004) report may appear
    // alongside it.
    EXPECT_NE(log.find(std::string(cases[index].detail) + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("(12004)"), std::string::npos) << log;
  }
}

TEST(ContentPages, FontsMapTextThroughTheirEncodingAndCMap) {
  PdfText text = Document({"/Contents 20 0 R"});
  // The escape \\216 is octal for the byte 0x8E. F3's /Differences does not touch that code, so
  // both F2 and F3 show it through MacRoman.
  text.Object(20, Stream("", "BT /F1 1 Tf (AB) Tj /F2 1 Tf (\\216) Tj /F3 1 Tf (\\216) Tj "
                             "/Nope 1 Tf (A) Tj ET"));
  OpenedDoc doc(text);
  ASSERT_EQ(doc.openResult(), 0u);
  std::vector<PageText> items;
  ASSERT_EQ(ParsePage(doc.doc(), 0, &items), 0u);
  // F1's CMap maps A to a; MacRoman 0x8E is e acute; an unknown font selects slot 0 (F1).
  EXPECT_EQ(Texts(items), u"aB|\u00e9|\u00e9|a|");
}

TEST(ContentPages, FormsThroughTheDocumentResources) {
  PdfText text = Document({"/Contents 20 0 R"});
  text.Object(20, Stream("", "/Im1 Do /Fm1 Do /NoType Do q 1 0 0 1 100 0 cm /Fm4 Do Q"));
  OpenedDoc doc(text);
  ASSERT_EQ(doc.openResult(), 0u);
  std::vector<PageText> items;
  ASSERT_EQ(ParsePage(doc.doc(), 0, &items), 0u);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, u"form");  // its own Do is ignored
  // Fm1's matrix maps Td 5 5 to 2*5+10 = 20 on each axis; the tolerance of 4 allows for
  // fixed-point rounding.
  EXPECT_NEAR(items[0].x, 20 << 16, 4);
  EXPECT_NEAR(items[0].y, 20 << 16, 4);
  EXPECT_EQ(items[1].text, u"four");  // a short /Matrix keeps identity values for e and f
  // The page's cm moves by 100, then Fm4 scales by 3: x = 3*5+100 = 115, and y = 3*5 = 15.
  EXPECT_NEAR(items[1].x, 115 << 16, 4);
  EXPECT_NEAR(items[1].y, 15 << 16, 4);
}

TEST(ContentPages, MissingXObjectFailsThePage) {
  QuietReports quiet;
  PdfText text = Document({"/Contents 20 0 R"});
  text.Object(20, Stream("", "BT (x) Tj ET /Missing Do"));
  OpenedDoc doc(text);
  ASSERT_EQ(doc.openResult(), 0u);
  std::vector<PageText> items;
  // The text shown before the missing XObject still fails the whole page, and ParsePage then reads
  // no items.
  EXPECT_EQ(ParsePage(doc.doc(), 0, &items), kErrBadDrawingToken);
}

TEST(ContentPages, ParsingAgainAndReleasingLeaveNothingBehind) {
  PdfText text = Document({"/Contents 20 0 R"});
  text.Object(20, Stream("", "BT /F1 1 Tf (A) Tj ET /Fm1 Do"));
  OpenedDoc doc(text);
  ASSERT_EQ(doc.openResult(), 0u);
  std::vector<PageText> items;
  // The first parse loads the shared objects, so the counts taken next measure only what later
  // parses allocate.
  ASSERT_EQ(ParsePage(doc.doc(), 0, &items), 0u);  // loads the objects once
  const int32_t blocks = MMGetBlockCount();
  const int32_t heaps = MMGetHeapCount();
  dsPage page = nullptr;
  ASSERT_EQ(DSAcquirePage(doc.doc(), 0, &page), 0u);
  ASSERT_EQ(CPParsePage(doc.doc(), page), 0u);
  ASSERT_EQ(CPParsePage(doc.doc(), page), 0u);  // the first context is given up
  int32_t count = 0;
  EXPECT_EQ(CPGetPageMarkingObjectCount(page, &count), 0u);
  // The two items are F1's "a" and the text of Fm1.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(DSReleasePage(page), 0u);
  // After a second parse replaced the first context and the page was released, block and heap
  // counts return to the baseline, so neither context's memory is left.
  EXPECT_EQ(MMGetBlockCount(), blocks);
  EXPECT_EQ(MMGetHeapCount(), heaps);
}

}  // namespace cp_parse_page_test
