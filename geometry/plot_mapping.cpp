/*
 * Turns an area in percent of a surface into a pixel frame, maps world coordinates linearly into
 * it and cuts segments to its edges. Mapped points may lie outside the frame; ClipToFrame then
 * shortens or drops the segments between whole-pixel points. Fractions round half to even
 * throughout.
 */
#include "geometry/plot_mapping.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dwg {
namespace {

constexpr double kPixelMin = -32768.0;
constexpr double kPixelMax = 32767.0;

// Bounds a coordinate before it becomes an int, since converting NaN or a value beyond int's range
// is undefined.
double Limit(double value) {
  if (std::isnan(value)) return 0.0;
  return std::clamp(value, kPixelMin, kPixelMax);
}

int RoundPercent(int percent, int size) { return RoundHalfEven(percent / 100.0 * size); }

}  // namespace

int RoundHalfEven(double value) {
  // The current rounding mode, to nearest with ties to even: this program
  // never changes it.
  return static_cast<int>(std::nearbyint(value));
}

PlotFrame FrameFromArea(int surfaceWidth, int surfaceHeight, int x1, int x2, int y1, int y2,
                        int leftMargin, int rightMargin, int topMargin, int bottomMargin) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0), x2 = std::min(x2, 100);
  y1 = std::max(y1, 0), y2 = std::min(y2, 100);
  // Half of an 801-pixel surface is 400.5, which rounds to 400 before the margin moves it inward.
  return PlotFrame{
      .left = RoundPercent(x1, surfaceWidth) + leftMargin,
      .top = RoundPercent(y1, surfaceHeight) + topMargin,
      .right = RoundPercent(x2, surfaceWidth) - rightMargin,
      .bottom = RoundPercent(y2, surfaceHeight) - bottomMargin,
  };
}

int WorldToPixel::MapX(double x) const {
  return RoundHalfEven(Limit(frame_.left + frame_.Width() * (x - xmin_) / (xmax_ - xmin_)));
}

int WorldToPixel::MapY(double y) const {
  // Pixel rows grow downward, so ymin_ lands on the bottom edge and ymax_ on the top.
  return RoundHalfEven(Limit(frame_.bottom - frame_.Height() * (y - ymin_) / (ymax_ - ymin_)));
}

std::optional<std::pair<double, double>> InsideRange(double x0, double y0, double dx, double dy, double left,
                                                     double top, double right, double bottom) {
  // Each edge narrows t: from x0 = -10 with dx = 40 between 0 and 20, the left raises t0 to 0.25
  // and the right lowers t1 to 0.75.
  double t0 = 0.0, t1 = 1.0;
  const auto cut = [&](double p, double q) {  // keep where p * t <= q
    // Parallel to this edge, the start alone decides; lying on the edge counts as inside.
    if (p == 0.0) return q >= 0.0;
    const double t = q / p;
    if (p < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  if (!cut(-dx, x0 - left) || !cut(dx, right - x0) || !cut(-dy, y0 - top) || !cut(dy, bottom - y0)) {
    return std::nullopt;
  }
  return std::pair{t0, t1};
}

std::optional<PixelSegment> ClipToFrame(PixelPoint from, PixelPoint to, const PlotFrame& frame) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const auto range = InsideRange(from.x, from.y, dx, dy, frame.left, frame.top, frame.right, frame.bottom);
  if (!range) return std::nullopt;
  const auto [t0, t1] = *range;
  // A cut end lies on the frame's edge; rounding must not push it off.
  const auto at = [&](double t) {
    return PixelPoint{std::clamp(RoundHalfEven(from.x + t * dx), frame.left, frame.right),
                      std::clamp(RoundHalfEven(from.y + t * dy), frame.top, frame.bottom)};
  };
  // An end that no edge cut keeps its exact 0 or 1 and passes through unchanged.
  return PixelSegment{t0 == 0.0 ? from : at(t0), t1 == 1.0 ? to : at(t1)};
}

}  // namespace dwg
