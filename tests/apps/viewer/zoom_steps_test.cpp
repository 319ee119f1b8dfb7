// The View menu's Zoom In and Zoom Out: a quarter more, a fifth less, and any run of steps one
// way undone exactly by as many the other way, down to the smallest zoom and up to the largest.
#include "apps/viewer-host/zoom_steps.h"
#include "tests/apps/viewer/viewer_fixture.h"

namespace viewertest {
namespace zoom_steps_test {

// Step sequences on a document's view, as the window runs them: the zoom it was set to, the
// steps ('+' Zoom In, '-' Zoom Out) and the zoom shown after each.
TEST_F(ViewerTest, ZoomStepsComeBackToTheZoomTheyLeft) {
  struct Case {
    const char* what;
    int32_t start;
    std::string steps;
    std::vector<int32_t> shown;
  };
  const Case cases[] = {
      {"in then out", 100, "++--", {125, 156, 125, 100}},
      // The old steps, each rounded on its own, ended nine and nine at 110.
      {"nine out then nine in",
       100,
       "---------+++++++++",
       {80, 64, 51, 41, 33, 26, 21, 17, 13, 17, 21, 26, 33, 41, 51, 64, 80, 100}},
      // 10.74 shows as 11; the step below lands on the limit, and no step goes past it.
      {"out to the limit and back",
       100,
       "------------+++++++++++",
       {80, 64, 51, 41, 33, 26, 21, 17, 13, 11, 10, 10, 11, 13, 17, 21, 26, 33, 41, 51, 64, 80, 100}},
      {"low end 14", 14, "-+--++", {11, 14, 11, 10, 11, 14}},
      {"low end 12", 12, "-+", {10, 12}},
      {"low end 11", 11, "--++", {10, 10, 11, 14}},
      {"at the smallest", 10, "-+-", {10, 13, 10}},
      {"odd start", 37, "---+++++---", {30, 24, 19, 24, 30, 37, 46, 58, 46, 37, 30}},
      {"up to the limit and back", 1300, "++--", {1600, 1600, 1300, 1040}},
      {"at the largest", 1600, "+-+", {1600, 1280, 1600}},
      {"in from 1000", 1000, "++--", {1250, 1563, 1250, 1000}},
  };
  VwDocView view = Open(testsupport::CorpusPath("pdflatex-4-pages-classic.pdf"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VHSetZoom(view, c.start);
    ASSERT_EQ(VHZoom(view), c.start);
    std::vector<int32_t> shown;
    for (char step : c.steps) {
      VHStepZoom(view, step == '+' ? 1 : -1);
      shown.push_back(VHZoom(view));
    }
    EXPECT_EQ(shown, c.shown);
  }
  // The page is drawn at the zoom shown; setting a zoom starts the steps again from it.
  VHSetZoom(view, 100);
  int32_t width100 = 0, height100 = 0, width = 0, height = 0;
  VHPageSize(view, &width100, &height100);
  VHStepZoom(view, 1);
  VHPageSize(view, &width, &height);
  EXPECT_NEAR(width, width100 * 1.25, 1.0);
  EXPECT_NEAR(height, height100 * 1.25, 1.0);
  VHSetZoom(view, 9);  // outside the limits: ignored
  EXPECT_EQ(VHZoom(view), 125);
  VHSetZoom(view, 200);
  VHStepZoom(view, -1);
  EXPECT_EQ(VHZoom(view), 160);
}

// Ctrl+0: back to the zoom the view was last set to, from any run of steps (also one that ended
// on a limit), and the page drawn anew at it; at the start zoom nothing is to be drawn anew.
TEST_F(ViewerTest, ZoomToStartUndoesEveryStep) {
  struct Case {
    const char* what;
    int32_t start;
    std::string steps;
  };
  const Case cases[] = {
      {"in", 150, "++"},
      {"out", 150, "---"},
      {"in and out", 37, "+--+-"},
      {"to the largest and past it", 1300, "+++"},
      {"to the smallest and past it", 11, "----"},
      {"no step", 80, ""},
  };
  VwDocView view = Open(testsupport::CorpusPath("pdflatex-4-pages-classic.pdf"));
  int32_t startWidth = 0, startHeight = 0, width = 0, height = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VHSetZoom(view, c.start);
    VHPageSize(view, &startWidth, &startHeight);
    for (char step : c.steps) VHStepZoom(view, step == '+' ? 1 : -1);
    VHDraw(view);  // drawn: no longer invalid
    VHZoomToStart(view);
    EXPECT_EQ(VHZoom(view), c.start);
    EXPECT_EQ(VHIsInvalid(view), !c.steps.empty());
    VHPageSize(view, &width, &height);
    EXPECT_EQ(width, startWidth);
    EXPECT_EQ(height, startHeight);
    // The steps after it start from the start zoom again.
    VHStepZoom(view, 1);
    VHZoomToStart(view);
    VHStepZoom(view, -1);
    VHZoomToStart(view);
    EXPECT_EQ(VHZoom(view), c.start);
  }
  VHZoomToStart(nullptr);  // no document: nothing happens
}

// From every zoom the viewer takes, any number of steps one way and as many back as were taken
// come back to it; a step that moved moves by a quarter more or a fifth less of the zoom it
// left, rounded, or lands on a limit.
TEST(ZoomSteps, EveryRunOfStepsIsUndoneExactly) {
  for (int32_t start = kVHZoomMin; start <= kVHZoomMax; ++start) {
    for (int32_t direction : {1, -1}) {
      VHZoomState zoom{start, 0};
      int32_t moved = 0;
      for (int32_t n = 1; n <= 30; ++n) {
        const int32_t before = VHZoomPercent(zoom);
        const VHZoomState next = VHZoomStep(zoom, direction);
        const int32_t after = VHZoomPercent(next);
        if (next.steps != zoom.steps) {
          ++moved;
          ASSERT_NE(after, before) << start << " " << direction << " " << n;
        } else {
          ASSERT_EQ(before, direction > 0 ? kVHZoomMax : kVHZoomMin) << start;
        }
        zoom = next;
        VHZoomState back = zoom;
        for (int32_t k = 0; k < moved; ++k) back = VHZoomStep(back, -direction);
        ASSERT_EQ(VHZoomPercent(back), start) << start << " " << direction << " " << n;
      }
      EXPECT_EQ(VHZoomPercent(zoom), direction > 0 ? kVHZoomMax : kVHZoomMin) << start;
    }
  }
}

}  // namespace zoom_steps_test
}  // namespace viewertest
