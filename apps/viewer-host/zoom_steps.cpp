#include "apps/viewer-host/zoom_steps.h"

#include <algorithm>

namespace {

// Past this many steps any start lies beyond a limit: 1.25^23 > kVHZoomMax / kVHZoomMin. It
// also keeps start * 5^steps within 64 bits.
constexpr int32_t kMostSteps = 22;

}  // namespace

int32_t VHZoomPercent(const VHZoomState& zoom) {
  const int64_t start = std::clamp(zoom.start, kVHZoomMin, kVHZoomMax);
  if (zoom.steps > kMostSteps) return kVHZoomMax;
  if (zoom.steps < -kMostSteps) return kVHZoomMin;
  // start * (5/4)^steps as a fraction, rounded half up.
  int64_t numerator = start, denominator = 1;
  for (int32_t i = 0; i < (zoom.steps < 0 ? -zoom.steps : zoom.steps); ++i) {
    numerator *= zoom.steps > 0 ? 5 : 4;
    denominator *= zoom.steps > 0 ? 4 : 5;
  }
  const int64_t percent = (2 * numerator + denominator) / (2 * denominator);
  return static_cast<int32_t>(std::clamp<int64_t>(percent, kVHZoomMin, kVHZoomMax));
}

VHZoomState VHZoomStep(const VHZoomState& zoom, int32_t direction) {
  const int32_t percent = VHZoomPercent(zoom);
  if (direction > 0 && percent < kVHZoomMax) return {zoom.start, zoom.steps + 1};
  if (direction < 0 && percent > kVHZoomMin) return {zoom.start, zoom.steps - 1};
  return zoom;
}
