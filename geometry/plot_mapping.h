#pragma once

// The plot's geometry as plain values: the frame on the surface, the mapping
// from world coordinates to pixels, and the cut of segments at the frame.
// No widget and no painting here, so all of it is tested on its own.

#include <optional>
#include <utility>

namespace dwg {

struct PixelPoint {
  int x = 0;
  int y = 0;
  bool operator==(const PixelPoint&) const = default;
};

// Pixel edges of the plot frame, both included.
struct PlotFrame {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool Valid() const { return Width() > 0 && Height() > 0; }
  bool Contains(PixelPoint p) const { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; }
  bool operator==(const PlotFrame&) const = default;
};

// The frame from an area given in per cent of the surface (each limited to
// 0..100, the pair put in order) less the margins in pixels.
PlotFrame FrameFromArea(int surfaceWidth, int surfaceHeight, int x1, int x2, int y1, int y2,
                        int leftMargin, int rightMargin, int topMargin, int bottomMargin);

// Rounds to the nearest integer, a value exactly halfway to the even one.
int RoundHalfEven(double value);

// World to pixel: xmin on column L, xmax on column R; ymin on row B and ymax
// on row T, so world y grows upwards. Results are limited to -32768..32767.
class WorldToPixel {
 public:
  WorldToPixel() = default;
  WorldToPixel(PlotFrame frame, double xmin, double xmax, double ymin, double ymax)
      : frame_(frame), xmin_(xmin), xmax_(xmax), ymin_(ymin), ymax_(ymax) {}

  int MapX(double x) const;
  int MapY(double y) const;
  PixelPoint Map(double x, double y) const { return {MapX(x), MapY(y)}; }

 private:
  PlotFrame frame_;
  double xmin_ = 0, xmax_ = 1, ymin_ = 0, ymax_ = 1;
};

struct PixelSegment {
  PixelPoint from;
  PixelPoint to;
  bool operator==(const PixelSegment&) const = default;
};

// Liang-Barsky: the range [t0, t1] of the segment (x0, y0) + t (dx, dy),
// t in [0, 1], that lies inside the box, edges included; nothing when none does.
std::optional<std::pair<double, double>> InsideRange(double x0, double y0, double dx, double dy, double left,
                                                     double top, double right, double bottom);

// The part of the segment inside the frame, edges included, its cut ends found
// by linear interpolation along the segment; nothing when it lies wholly outside.
std::optional<PixelSegment> ClipToFrame(PixelPoint from, PixelPoint to, const PlotFrame& frame);

}  // namespace dwg
