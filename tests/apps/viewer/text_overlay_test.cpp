// The overlays: the page parsed through the viewer's object layer gives the library's own items.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pdflib/content/cp_context.h"
#include "pdflib/content/cp_source.h"
#include "pdflib/content/text_items.h"
#include "pdflib/docstruct/page_tree.h"
#include "tests/apps/viewer/viewer_fixture.h"

namespace viewertest {
namespace text_overlay_test {

struct LibraryItem {
  std::u16string text;
  double x, y;  // unrotated page space
};

// The library's own parse of a page, positions unrotated.
class UnrotatedSource final : public CPContentSource {
 public:
  explicit UnrotatedSource(CPContentSource* inner) : inner_(inner) {}
  ~UnrotatedSource() override { CPDeleteSource(inner_); }
  ErrorNumber GetContentsShape(CPContentsShape* s, int32_t* n) override {
    return inner_->GetContentsShape(s, n);
  }
  ErrorNumber OpenContentStream(int32_t i) override { return inner_->OpenContentStream(i); }
  ErrorNumber ReadContentStream(void* b, int32_t* c) override {
    return inner_->ReadContentStream(b, c);
  }
  ErrorNumber CloseContentStream() override { return inner_->CloseContentStream(); }
  void GetPageGeometry(int32_t* r, DSRect* m) override {
    *r = 0;
    *m = DSRect{0, 0, 0, 0};
  }
  ErrorNumber GetFontCount(int32_t* c) override { return inner_->GetFontCount(c); }
  ErrorNumber GetFontEntry(int32_t i, char* n, int* ok, char* e) override {
    return inner_->GetFontEntry(i, n, ok, e);
  }
  ErrorNumber ReadFontToUnicode(int32_t i, unsigned char* b, int32_t s, int32_t* c) override {
    return inner_->ReadFontToUnicode(i, b, s, c);
  }
  ErrorNumber GetFontIsComposite(int32_t i, int* c) override {
    return inner_->GetFontIsComposite(i, c);
  }
  ErrorNumber ReadFontDifferences(int32_t i, GlyphNameTaker t, void* d) override {
    return inner_->ReadFontDifferences(i, t, d);
  }
  ErrorNumber FindXObject(const char* n, CPXObjectLookup* l, CPContentSource** f,
                          FixedMatrix* m) override {
    return inner_->FindXObject(n, l, f, m);
  }

 private:
  CPContentSource* inner_;
};

std::vector<LibraryItem> LibraryItems(DobDoc document, int32_t page) {
  std::vector<LibraryItem> items;
  dsPage handle = nullptr;
  EXPECT_EQ(DSAcquirePage(document, page, &handle), 0);
  CPParseContext context = nullptr;
  const ErrorNumber err = CPParseSource(
      new UnrotatedSource(CPNewDocPageSource(document, handle)), document, handle, &context);
  EXPECT_EQ(err, 0);
  int32_t count = 0;
  CPGetMarkingObjectCount(context, &count);
  for (int32_t i = 0; i < count; ++i) {
    CPMarkingObject* item = nullptr;
    if (CPGetMarkingObject(context, i, &item) != 0 || item == nullptr) continue;
    std::u16string text(CPMarkingObjectTextUnits(item), u'\0');
    CPCopyMarkingObjectText(item, text.data(), static_cast<uint32_t>(text.size()));
    Fixed x = 0, y = 0;
    CPGetMarkingObjectPosition(item, &x, &y);
    items.push_back(LibraryItem{text, x / 65536.0, y / 65536.0});
  }
  CPDestroyParseContext(context);
  DSReleasePage(handle);
  return items;
}

class OverlayTest : public ViewerTest {
 protected:
  VwDocView StartOn(const std::string& path) {
    VwDocView view = Open(path);
    VHMenuItemRun("ZNKT:KQVA:New");
    return view;
  }
};

TEST_F(OverlayTest, ItemsThroughTheViewerEqualTheLibrarysOwn) {
  const std::string glyphNames =
      std::string(QUORVEX_SOURCE_DIR) + "/tests/fixtures/real-world/glyph-names-ligatures.pdf";
  for (const std::string& path :
       {testsupport::CorpusPath("pdflatex-4-pages-classic.pdf"),
        testsupport::CorpusPath("pdflatex-multicolumn-classic.pdf"),
        testsupport::CorpusPath("tounicode-cmap.pdf"), testsupport::CorpusPath("libreoffice-writer.pdf"),
        testsupport::CorpusPath("geotopo-117-pages-outlines.pdf"),
        testsupport::CorpusPath("rotated-4-pages.pdf"), glyphNames,
        std::string(QUORVEX_SOURCE_DIR) +
            "/tests/fixtures/real-world/differences-indirect-codes.pdf",
        std::string(QUORVEX_SOURCE_DIR) +
            "/tests/fixtures/real-world/reference-to-reference.pdf"}) {
    SCOPED_TRACE(path);
    VwDocView view = StartOn(path);
    ASSERT_NE(view->doc->document, nullptr);
    VHMenuItemRun("ZNKT:KQVA:Show Text");
    VHMenuItemRun("ZNKT:KQVA:Show Run Start");
    for (int32_t page = 0; page < VHPageCount(view); ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      VHGoToPage(view, page);
      const auto drawn = VHDraw(view);
      const auto texts = Items(drawn, VHDrawItem::kText);
      const auto lines = Items(drawn, VHDrawItem::kLine);
      const auto library = LibraryItems(view->doc->document, page);
      ASSERT_EQ(texts.size(), library.size());
      ASSERT_EQ(lines.size(), 2 * library.size());
      // Where the viewer shows a page point: the same conversion the tool uses.
      const VHPageGeometry g = VHGeometry(view->doc.get(), page);
      for (size_t i = 0; i < library.size(); ++i) {
        EXPECT_EQ(texts[i].text, library[i].text) << i;
        EXPECT_EQ(texts[i].rgb, 0xFF0000u);
        double dx = 0, dy = 0;
        const double x = library[i].x, y = library[i].y;
        switch (g.rotation) {
          case 90: dx = y - g.y0, dy = x - g.x0; break;
          case 180: dx = g.x1 - x, dy = y - g.y0; break;
          case 270: dx = g.y1 - y, dy = g.x1 - x; break;
          default: dx = x - g.x0, dy = g.y1 - y; break;
        }
        // The text sits on the run's start point; the cross is centred there, 6 pixels wide.
        EXPECT_NEAR(texts[i].rect.left, dx, 1.0);
        EXPECT_NEAR(texts[i].rect.bottom, dy, 1.0);
        const VHDrawItem& a = lines[2 * i];
        const VHDrawItem& b = lines[2 * i + 1];
        EXPECT_EQ(a.rect.right - a.rect.left, 6);
        EXPECT_EQ(a.rect.bottom - a.rect.top, 6);
        EXPECT_EQ(b.rect.right - b.rect.left, 6);
        EXPECT_EQ(b.rect.bottom - b.rect.top, -6);
        EXPECT_EQ(a.rect.left + 3, texts[i].rect.left);
        EXPECT_EQ(a.rect.top + 3, texts[i].rect.bottom);
      }
    }
    EXPECT_TRUE(VHAlerts().empty());
    Reset();
  }
}

TEST_F(OverlayTest, BothOffParsesNothingAndDrawsNoOverlay) {
  VwDocView view = StartOn(testsupport::CorpusPath("libreoffice-encrypted.pdf"));
  for (int i = 0; i < 3; ++i) {
    const auto drawn = VHDraw(view);
    EXPECT_TRUE(Items(drawn, VHDrawItem::kText).empty());
    EXPECT_TRUE(Items(drawn, VHDrawItem::kLine).empty());
  }
  EXPECT_TRUE(VHAlerts().empty());  // nothing was parsed, so nothing failed
}

TEST_F(OverlayTest, AnUnparsablePageIsNotedOncePerPage) {
  VwDocView view = StartOn(testsupport::CorpusPath("libreoffice-encrypted.pdf"));
  VHMenuItemRun("ZNKT:KQVA:Show Run Start");
  Drag(10, 10, 100, 100);
  for (int32_t page = 0; page < VHPageCount(view); ++page) {
    VHGoToPage(view, page);
    for (int i = 0; i < 10; ++i) {
      const auto drawn = VHDraw(view);
      EXPECT_EQ(Items(drawn, VHDrawItem::kHandles).size(), 1u);  // rectangles are still drawn
    }
  }
  EXPECT_EQ(AlertTexts(), std::vector<std::string>(static_cast<size_t>(VHPageCount(view)),
                                                   "page was not parsed."));
}

std::string OnePage(const std::string& contents, const std::map<int, std::string>& extra,
                    const std::string& resources) {
  std::map<int, std::string> objects{
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + contents +
              " /Resources << /Font << /F1 9 0 R >> " + resources + " >> >>"},
      {9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}};
  objects.insert(extra.begin(), extra.end());
  return BuildPdf(objects);
}

std::vector<std::u16string> ShownTexts(const std::string& pdfBytes,
                                       std::vector<std::string>* alerts = nullptr,
                                       std::function<int32_t(const VHAlert&)> answer = nullptr) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.File("f.pdf"), pdfBytes);
  VwDocView view = VHOpenDocument(dir.File("f.pdf"));
  VHSetActive(view);
  VHMenuItemRun("ZNKT:KQVA:New");
  VHMenuItemRun("ZNKT:KQVA:Show Text");
  VHSetAlertAnswerer(std::move(answer));
  std::vector<std::u16string> texts;
  for (const VHDrawItem& item : VHDraw(view)) {
    if (item.kind == VHDrawItem::kText) texts.push_back(item.text);
  }
  if (alerts != nullptr) {
    for (const VHAlert& alert : VHAlerts()) alerts->push_back(alert.message);
  }
  if (alerts == nullptr) {
    for (const VHAlert& alert : VHAlerts()) ADD_FAILURE() << alert.message;
  }
  VHMenuItemRun("ZNKT:KQVA:Close");
  VHCloseDocument(view);
  VHAlerts().clear();
  return texts;
}

TEST_F(OverlayTest, ContentsFixtures) {
  // A token split across two streams of a Contents array is read as one contents.
  EXPECT_EQ(ShownTexts(OnePage("[4 0 R 5 0 R]",
                               {{4, Stream("", "BT /F1 12 Tf 72 700 Td (Hello) T")},
                                {5, Stream("", "j ET")}},
                               "")),
            std::vector<std::u16string>{u"Hello"});
  // Comments are white space, also one left open at the end of the array's first stream; an
  // operator of a later version inside BX ... EX is passed over.
  EXPECT_EQ(ShownTexts(OnePage(
                "[4 0 R 5 0 R]",
                {{4, Stream("", "% a note\nBT /F1 12 Tf 72 700 Td [(He) % in an array\n(llo)] TJ "
                                "ET % left open")},
                 {5, Stream("", "BX 1 2 newop EX BT /F1 12 Tf (World) Tj ET")}},
                "")),
            (std::vector<std::u16string>{u"Hello", u"World"}));
  // An empty Contents array has no text.
  EXPECT_TRUE(ShownTexts(OnePage("[]", {}, "")).empty());
  // An image placed with Do gives nothing from its data; a form runs, the page's text stays.
  EXPECT_EQ(
      ShownTexts(OnePage(
          "4 0 R",
          {{4, Stream("", "BT /F1 12 Tf 72 700 Td (Page) Tj ET /Im1 Do /Fm1 Do")},
           {5, Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                      "/ColorSpace /DeviceGray",
                      "BT /F1 12 Tf (Image) Tj ET")},
           {6, Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]",
                      "BT /F1 12 Tf 10 10 Td (Form) Tj ET")}},
          "/XObject << /Im1 5 0 R /Fm1 6 0 R >>")),
      (std::vector<std::u16string>{u"Page", u"Form"}));
}

// The overlay reads a font's kind through the viewer as the engine does: a hex string of a
// simple font gives one code per byte, one of a composite (Type0) font two-byte codes.
TEST_F(OverlayTest, HexStringCodesFollowTheFontKind) {
  const std::string pdf = BuildPdf(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
           "/Resources << /Font << /F1 8 0 R /F2 9 0 R >> >> >>"},
       {4, Stream("", "BT /F1 12 Tf 72 700 Td [(1.2.) <52C4> (UME)] TJ /F2 12 Tf <4865> Tj ET")},
       {8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
       {9, "<< /Type /Font /Subtype /Type0 /BaseFont /Wide /Encoding /Identity-H >>"}});
  EXPECT_EQ(ShownTexts(pdf), (std::vector<std::u16string>{u"1.2.R\u00C4UME", u"\u4865"}));
}

// A font that cannot be read is skipped alone: the fonts after it keep their code maps.
TEST_F(OverlayTest, AnUnreadableFontSkipsOnlyItself) {
  const std::string cmap =
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "1 beginbfchar <41> <0062> endbfchar\n";
  const std::string pdf = BuildPdf(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
           "/Resources << /Font << /F0 8 0 R /F1 9 0 R >> >> >>"},
       {4, Stream("", "BT /F1 12 Tf 72 700 Td (A) Tj ET")},
       {8, "<< /Type /Font /Subtype /Type1 /BaseFont /Broken (unterminated"},
       {9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 10 0 R >>"},
       {10, Stream("", cmap)}});
  std::vector<std::string> alerts;
  EXPECT_EQ(ShownTexts(pdf, &alerts), std::vector<std::u16string>{u"b"});
  EXPECT_TRUE(alerts.empty());
}

TEST_F(OverlayTest, ARaisingReadIsReportedOnceAndDontWarnSilencesIt) {
  // Flate data that does not inflate: the viewer raises while the stream is read.
  const std::string pdf = OnePage(
      "[4 0 R 5 0 R]",
      {{4, Stream("/Filter /FlateDecode", "this is not deflated data at all")},
       {5, Stream("", "BT /F1 12 Tf 72 700 Td (After) Tj ET")}},
      "");
  // "don't warn" lasts as long as the plug-in is loaded: the reports are made in a child
  // process, which leaves this process's plug-in (and the test run again) with nothing silenced.
  // The child says what went wrong and ends with 1.
  auto reports = [&pdf] {
    std::string faults;
    std::vector<std::string> alerts;
    // The read that raised ends its stream; the next stream still gives its text.
    if (ShownTexts(pdf, &alerts, [](const VHAlert&) { return 1; }) !=
        std::vector<std::u16string>{u"After"}) {
      faults += "the stream after the one that raised gave no text; ";
    }
    if (alerts.size() != 1) {
      faults += std::to_string(alerts.size()) + " alerts, not 1; ";
    } else if (alerts[0].rfind("Error: ", 0) != 0 ||
               alerts[0].find(", line 539\r") == std::string::npos) {
      faults += "the alert is \"" + alerts[0] + "\"; ";
    }
    // "don't warn" silences that line and code from then on.
    alerts.clear();
    ShownTexts(pdf, &alerts, [](const VHAlert&) { return 2; });
    if (alerts.size() != 1) faults += "the read raised again without an alert; ";
    alerts.clear();
    ShownTexts(pdf, &alerts, [](const VHAlert&) { return 1; });
    if (!alerts.empty()) faults += "an alert after \"don't warn\"; ";
    std::fputs(faults.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(faults.empty() ? 0 : 1);
  };
  EXPECT_EXIT(reports(), ::testing::ExitedWithCode(0), "");
}

}  // namespace text_overlay_test
}  // namespace viewertest
