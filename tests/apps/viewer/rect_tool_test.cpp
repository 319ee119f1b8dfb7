// The rectangle tool through the viewer: drawing, selecting, moving, deleting, cursors, and the
// stored frame of rotated pages as the splitter reads it back.
#include "pdflib/coord/rect_text.h"
#include "pdflib/file/pf.h"
#include "pdflib/stream/sb.h"
#include "platform/ui/ui_controls.h"
#include "platform/viewer/viewer_window.h"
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

// A rectangle read from a file (L 90, T 500, R 180, B 445: W 90, H 55), selected and then
// dragged at zooms where points are no whole device pixels, on pages turned or not (the stored
// frame is the one shown). A drag that moves nothing (the first click of a double click) stores
// nothing, so the properties show the file's values; a move keeps the size; a resize moves only
// the dragged side, each by the distance dragged.
TEST_F(ToolTest, DragsMoveTheStoredRectangleByWhatWasDraggedOnly) {
  constexpr double kL = 90, kT = 500, kR = 180, kB = 445;
  const std::string crd = dir_.File("one.crd");
  testsupport::WriteFile(crd, "splitOnTextChange 90 500 180 445\r\n");
  struct Case {
    const char* what;
    int32_t dx, dy;       // the drag, in device pixels (0, 0: a double click)
    int32_t part;         // 0 inside, 3 the right side
    double dl, dt, dr, db;  // what each stored side moves, in device pixels at the zoom
  };
  const Case cases[] = {
      {"double click", 0, 0, 0, 0, 0, 0, 0},
      {"move", 10, 5, 0, 10, -5, 10, -5},
      {"right side", 20, 7, 3, 0, 0, 20, 0},
  };
  const struct {
    int rotation;
    int32_t zoom;
  } views[] = {{0, 99}, {0, 156}, {0, 100}, {90, 99}, {270, 156}};
  for (const auto [rotation, zoom] : views) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(zoom) + "%, rotated " +
                   std::to_string(rotation));
      StartOn(RotatedPage(rotation));
      RunWithChooser("ZNKT:KQVA:Open", crd);
      VwDocView view = VHDocuments().back();
      VHSetZoom(view, zoom);
      const auto drawn = Items(VHDraw(view), VHDrawItem::kRect);
      ASSERT_EQ(drawn.size(), 1u);
      const VwDevRect d = drawn[0].rect;
      const int32_t x = c.part == 3 ? d.right : (d.left + d.right) / 2;
      const int32_t y = (d.top + d.bottom) / 2;
      VHClick(x, y, 1);  // selects it
      if (c.dx == 0 && c.dy == 0) {
        std::string position;
        UIHeadlessScript script;
        script.dialog = [&](UIWindow w, UIModule, int32_t id) {
          if (id != 114) return;
          position = UIItemText(w, 1015);
          UIPressButton(w, kUIIdOk);
        };
        UIScopedHeadlessScript scoped(std::move(script));
        VHClick(x, y, 1);
        VHClick(x, y, 2);
        EXPECT_EQ(position, " L [90.000000] T [500.000000] R [180.000000] B [445.000000]\n"
                            "W [90.000000] H [55.000000]");
      } else {
        Drag(x, y, x + c.dx, y + c.dy);
      }
      const auto records = SaveAndRead();
      ASSERT_EQ(records.size(), 1u);
      // Two conversions of whole pixels, each rounded to a 16.16 unit.
      const double scale = zoom / 100.0, unit = 2 / 65536.0;
      const Fixed got[] = {records[0].left, records[0].top, records[0].right, records[0].bottom};
      const double file[] = {kL, kT, kR, kB}, dragged[] = {c.dl, c.dt, c.dr, c.db};
      for (int side = 0; side < 4; ++side) {
        if (dragged[side] == 0) {
          EXPECT_EQ(got[side], file[side] * 65536) << side;  // kept to the last bit
        } else {
          EXPECT_NEAR(got[side] / 65536.0, file[side] + dragged[side] / scale, unit) << side;
        }
      }
      if (c.part == 0) {
        EXPECT_EQ(records[0].right - records[0].left, (kR - kL) * 65536);
        EXPECT_EQ(records[0].top - records[0].bottom, (kT - kB) * 65536);
      }
      EXPECT_TRUE(VHAlerts().empty());
      Reset();
    }
  }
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
