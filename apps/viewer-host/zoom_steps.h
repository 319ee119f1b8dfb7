// The View menu's zoom steps: each Zoom In shows a quarter more, each Zoom Out a fifth less.
#pragma once

#include <cstdint>

constexpr int32_t kVHZoomMin = 10;
constexpr int32_t kVHZoomMax = 1600;

// A page view's zoom: the percent it was set to and the steps taken since (+1 each Zoom In,
// -1 each Zoom Out). Its percent is start times (5/4)^steps rounded to a whole percent, so any
// number of Zoom Outs then as many Zoom Ins (or the other way round) come back to the very
// zoom they left; rounding each step on its own lost a percent here and there.
struct VHZoomState {
  int32_t start = 100;
  int32_t steps = 0;
};

// The percent shown, held within kVHZoomMin to kVHZoomMax.
int32_t VHZoomPercent(const VHZoomState& zoom);

// One step in (direction > 0) or out. A step that would pass a limit lands on it, and from the
// limit no step is taken that way: the next step the other way comes back.
VHZoomState VHZoomStep(const VHZoomState& zoom, int32_t direction);
