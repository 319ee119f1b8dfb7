// The rectangle tool through the viewer: drawing, selecting, moving, deleting, cursors, and the
// stored frame of rotated pages as the splitter reads it back.
#include "pdflib/coord/rect_text.h"
#include "pdflib/file/pf.h"
#include "pdflib/stream/sb.h"
#include "tests/apps/viewer/viewer_fixture.h"

namespace viewertest {
namespace rect_tool_test {

// One page of media box 0 0 612 792 turned by rotation.
std::string RotatedPage(int rotation) {
  return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                   {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                   {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate " +
                           std::to_string(rotation) + " >>"}});
}

class ToolTest : public ViewerTest {
 protected:
  void StartOn(const std::string& pdfBytes) {
    pdf_ = dir_.File("page.pdf");
    testsupport::WriteFile(pdf_, pdfBytes);
    Open(pdf_);
    VHMenuItemRun("ZNKT:KQVA:New");
  }
  std::vector<CPCoordinateRect> SaveAndRead() {
    const std::string out = dir_.File("saved" + std::to_string(saves_++) + ".crd");
    RunWithChooser("ZNKT:KQVA:Save", out);
    return ReadBack(out);
  }
  testsupport::TempDir dir_;
  std::string pdf_;
  int saves_ = 0;
};

TEST_F(ToolTest, StoredFrameOfRotatedPages) {
  struct Case {
    int rotation;
    VwDevRect drag;  // the page-space rectangle (100, 700, 200, 600) as the view shows it
    double stored[4];
  };
  const Case cases[] = {
      {270, {92, 412, 192, 512}, {92, 200, 192, 100}},
      {90, {600, 100, 700, 200}, {600, 512, 700, 412}},
      {0, {100, 92, 200, 192}, {100, 700, 200, 600}},
      {180, {412, 600, 512, 700}, {412, 192, 512, 92}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    StartOn(RotatedPage(c.rotation));
    Drag(c.drag.left, c.drag.top, c.drag.right, c.drag.bottom);
    const auto records = SaveAndRead();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].left, c.stored[0] * 65536);
    EXPECT_EQ(records[0].top, c.stored[1] * 65536);
    EXPECT_EQ(records[0].right, c.stored[2] * 65536);
    EXPECT_EQ(records[0].bottom, c.stored[3] * 65536);
    // Converted back, the rectangle is drawn where it was dragged.
    const auto drawn = Items(VHDraw(VHDocuments().back()), VHDrawItem::kHandles);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].rect.left, c.drag.left);
    EXPECT_EQ(drawn[0].rect.top, c.drag.top);
    EXPECT_EQ(drawn[0].rect.right, c.drag.right);
    EXPECT_EQ(drawn[0].rect.bottom, c.drag.bottom);
    EXPECT_EQ(drawn[0].rgb, 0x0000FFu);
    Reset();
  }
}

TEST_F(ToolTest, DragsBelowElevenUnitsBothWaysMakeNoRectangle) {
  StartOn(RotatedPage(0));
  struct Case {
    int32_t w, h;
    bool made;
  };
  const Case cases[] = {{10, 10, false}, {5, 200, true}, {200, 5, true}, {11, 0, true},
                        {0, 10, false}};
  int32_t x = 20;
  size_t expected = 0;
  for (const Case& c : cases) {
    Drag(x, 20, x + c.w, 20 + c.h);
    x += 220;
    if (x > 500) x = 20;
    if (c.made) ++expected;
  }
  Drag(20, 400, 25, 600);
  ++expected;
  EXPECT_EQ(SaveAndRead().size(), expected);
}

TEST_F(ToolTest, TheHundredAndFirstRectangleIsRefused) {
  StartOn(RotatedPage(0));
  for (int i = 0; i < 100; ++i) Drag(10 + (i % 10) * 55, 10 + (i / 10) * 40, 50 + (i % 10) * 55, 30 + (i / 10) * 40);
  EXPECT_TRUE(VHAlerts().empty());
  Drag(300, 500, 400, 600);
  EXPECT_EQ(AlertTexts(),
            std::vector<std::string>{
                "Maximum number of rectangles has been reached.  Cannot make any more."});
  EXPECT_EQ(SaveAndRead().size(), 100u);
}

TEST_F(ToolTest, SelectMoveResizeDeleteAndCursors) {
  StartOn(RotatedPage(0));
  Drag(100, 100, 200, 200);  // 0, selected
  Drag(300, 300, 150, 150);  // 1, overlaps 0, selected
  VwDocView view = VHDocuments().back();
  auto handles = Items(VHDraw(view), VHDrawItem::kHandles);
  ASSERT_EQ(handles.size(), 1u);
  EXPECT_EQ(handles[0].rect.left, 150);
  // The earlier rectangle takes a click in the overlap.
  VHClick(170, 170, 1);
  handles = Items(VHDraw(view), VHDrawItem::kHandles);
  ASSERT_EQ(handles.size(), 1u);
  EXPECT_EQ(handles[0].rect.left, 100);
  EXPECT_EQ(VHCursor(), 1206);
  // A click on the selection drags it: inside moves, a side resizes.
  Drag(120, 120, 130, 140);
  Drag(210, 150, 250, 150);  // the right side, moved by 40
  handles = Items(VHDraw(view), VHDrawItem::kHandles);
  ASSERT_EQ(handles.size(), 1u);
  EXPECT_EQ(handles[0].rect.left, 110);
  EXPECT_EQ(handles[0].rect.top, 120);
  EXPECT_EQ(handles[0].rect.right, 250);
  EXPECT_EQ(handles[0].rect.bottom, 220);
  // Cursors by the part under the mouse.
  const struct {
    int32_t x, y, cursor;
  } cursors[] = {{110, 170, 1204}, {250, 170, 1204}, {180, 120, 1205}, {180, 220, 1205},
                 {110, 120, 35},   {250, 220, 35},   {180, 170, 0},     {500, 500, 1000}};
  for (const auto& c : cursors) EXPECT_EQ(VHMouseMove(c.x, c.y), c.cursor) << c.x << "," << c.y;
  // Delete (key 127) removes the selection; with none it does nothing.
  VHKey(127);
  auto records = SaveAndRead();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].left, 150 << 16);
  VHKey(127);
  EXPECT_EQ(SaveAndRead().size(), 1u);
  EXPECT_TRUE(VHAlerts().empty());
  // With another tool active the selection shows no handles.
  VHMenuItemRun("ZNKT:KQVA:RectangleTool");
  const auto drawn = VHDraw(view);
  EXPECT_TRUE(Items(drawn, VHDrawItem::kHandles).empty());
  EXPECT_EQ(Items(drawn, VHDrawItem::kRect).size(), 1u);
}

// On every page of the rotated sample, a rectangle dragged around the first run's start point
// as the viewer shows it holds that run's text when the engine gathers it.
TEST_F(ToolTest, RectangleAroundAWordOnRotatedPagesHoldsIt) {
  const std::string pdf = testsupport::CorpusPath("rotated-4-pages.pdf");
  VwDocView view = Open(pdf);
  VHMenuItemRun("ZNKT:KQVA:New");
  VHMenuItemRun("ZNKT:KQVA:Show Text");
  for (int32_t page = 0; page < VHPageCount(view); ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    VHGoToPage(view, page);
    const auto texts = Items(VHDraw(view), VHDrawItem::kText);
    ASSERT_FALSE(texts.empty());
    // A word alone: its run starts at the text's bottom left as shown.
    const VHDrawItem& word = texts.front();
    ASSERT_FALSE(word.text.empty());
    const int32_t x = word.rect.left, y = word.rect.bottom;
    // Around the start point, far enough to hold the run's first glyph whatever the rotation.
    VHMenuItemRun("ZNKT:KQVA:New");
    Drag(x - 12, y - 12, x + 12, y + 12);
    const std::string out = dir_.File("word" + std::to_string(page) + ".crd");
    RunWithChooser("ZNKT:KQVA:Save", out);
    auto records = ReadBack(out);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(CPGatherCoordinateRectText(view->doc->document, page, records.data(), 1), 0);
    const std::u16string found(records[0].foundText,
                               static_cast<size_t>(records[0].foundLength / 2));
    EXPECT_NE(found.find(word.text.substr(0, 1)), std::u16string::npos);
  }
}

}  // namespace rect_tool_test
}  // namespace viewertest
