/*
 * Converts linearly between pixels and drawing units: the frame's edges correspond to the view's
 * edges, and each axis has its own scale. The mapping keeps the frame and view it was built with,
 * so it describes one picture, and a resize or a zoom needs a new one.
 */
#pragma once

// Between the paint box's pixels and drawing units, for the view on show.

#include "geometry/plot_mapping.h"
#include "geometry/view_rect.h"

namespace dwg {

struct DrawingPoint {
  double x = 0;
  double y = 0;
};

struct PixelPosition {
  double x = 0;
  double y = 0;
};

class ViewMapping {
 public:
  ViewMapping(const PlotFrame& frame, const ViewRect& view) : frame_(frame), view_(view) {}

  DrawingPoint ToDrawing(double px, double py) const {
    // A frame without width or height would divide by zero, so each pixel then gives the view's
    // top left corner.
    if (!frame_.Valid()) return {view_.left, view_.top};
    return {view_.left + (px - frame_.left) / frame_.Width() * view_.Width(),
            view_.top + (py - frame_.top) / frame_.Height() * view_.Height()};
  }
  // Neither rounded nor limited to the frame; the view needs sides other than 0. With a frame from
  // 10 to 110 and a view from 0 to 200, x = 50 gives 10 + 50 / 200 * 100 = 35.
  PixelPosition ToPixel(double x, double y) const {
    return {frame_.left + (x - view_.left) / view_.Width() * frame_.Width(),
            frame_.top + (y - view_.top) / view_.Height() * frame_.Height()};
  }
  // Drawing units per pixel, across and down.
  double UnitsPerPixelX() const { return frame_.Valid() ? view_.Width() / frame_.Width() : 1.0; }
  double UnitsPerPixelY() const { return frame_.Valid() ? view_.Height() / frame_.Height() : 1.0; }
  bool InFrame(double px, double py) const {
    return px >= frame_.left && px <= frame_.right && py >= frame_.top && py <= frame_.bottom;
  }

 private:
  PlotFrame frame_;
  ViewRect view_;
};

}  // namespace dwg
