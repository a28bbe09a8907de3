/*
 * Computes which rectangle of the drawing is visible after a zoom, a pan or a fit, and clips
 * segments to it. The functions keep no state: each takes a view and returns a new one.
 * ZoomedAbout and ViewAround settle the size first and then go through Panned with no movement, so
 * the limit on the centre lives in one place.
 */
#include "view/view_rect.h"

#include "view/plot_mapping.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

namespace dwg {

ViewRect WholeSheet(const SheetSize& sheet) {
  return {0, 0, static_cast<double>(sheet.x), static_cast<double>(sheet.y)};
}

// Measured by height alone: a view 550 high on a sheet 1100 high is zoom 2.
double Zoom(const ViewRect& view, const SheetSize& sheet) {
  if (sheet.y <= 0 || view.Height() <= 0) return 1.0;
  return sheet.y / view.Height();
}

bool CanZoom(const SheetSize& sheet) { return sheet.x > 0 && sheet.y > 0; }

// Distances from (x, y) to all four sides shrink alike, so the point keeps its relative place:
// zooming 0 to 1000 by 2 about 250 gives 125 to 625, with 250 still a quarter of the way in.
ViewRect ZoomedAbout(const ViewRect& view, const SheetSize& sheet, double factor, double x, double y) {
  if (!CanZoom(sheet) || factor <= 0) return view;
  // One factor for both sides, so that the view keeps its shape; limited so
  // that neither side leaves its range.
  const double smallest = std::max(kMinViewSide / view.Width(), kMinViewSide / view.Height());
  const double largest = std::min(kMaxViewSheets * sheet.x / view.Width(), kMaxViewSheets * sheet.y / view.Height());
  // Bounds widened to include 1 keep the clamp's range in order, and let a view already past a
  // limit stay or come back but go no further.
  const double scale = std::clamp(1.0 / factor, std::min(smallest, 1.0), std::max(largest, 1.0));
  ViewRect zoomed{x - (x - view.left) * scale, y - (y - view.top) * scale, x + (view.right - x) * scale,
                  y + (view.bottom - y) * scale};
  return Panned(zoomed, sheet, 0, 0);
}

ViewRect ViewAround(const ViewRect& box, const SheetSize& sheet, double margin) {
  if (!CanZoom(sheet)) return WholeSheet(sheet);
  const double aspect = double(sheet.x) / sheet.y;  // width over height
  // The tighter side decides: with aspect 1.5, a box 300 x 100 needs height 200, and a margin of
  // 0.1 makes it 240, width 360.
  double height = std::max(box.Height(), box.Width() / aspect) * (1 + 2 * margin);
  // On a tall sheet the width is the shorter side, so the least height is raised until the width
  // reaches kMinViewSide.
  const double smallest = kMinViewSide * std::max(1.0, 1.0 / aspect);
  height = std::clamp(height, smallest, kMaxViewSheets * sheet.y);
  const double width = height * aspect;
  const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  return Panned({cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2}, sheet, 0, 0);
}

ViewRect Panned(const ViewRect& view, const SheetSize& sheet, double dx, double dy) {
  if (!CanZoom(sheet)) return view;
  // The centre stays within the largest view, centred on the sheet.
  const double reachX = (kMaxViewSheets - 1) / 2 * sheet.x + sheet.x;
  const double reachY = (kMaxViewSheets - 1) / 2 * sheet.y + sheet.y;
  // The range is symmetric about the sheet: were kMaxViewSheets 2, the centre could go from -0.5
  // to 1.5 sheet widths.
  const double minX = sheet.x - reachX, minY = sheet.y - reachY;
  const double cx = std::clamp((view.left + view.right) / 2 + dx, minX, reachX);
  const double cy = std::clamp((view.top + view.bottom) / 2 + dy, minY, reachY);
  const double halfW = view.Width() / 2, halfH = view.Height() / 2;
  return {cx - halfW, cy - halfH, cx + halfW, cy + halfH};
}

std::optional<DrawingSegment> ClipSegment(double x0, double y0, double x1, double y1, const ViewRect& view) {
  const double dx = x1 - x0, dy = y1 - y0;
  const auto range = InsideRange(x0, y0, dx, dy, view.left, view.top, view.right, view.bottom);
  if (!range) return std::nullopt;
  // Range holds two fractions of the segment: 0.25 and 0.75 of 0 to 100 give 25 to 75, with the
  // direction kept.
  return DrawingSegment{x0 + range->first * dx, y0 + range->first * dy, x0 + range->second * dx,
                        y0 + range->second * dy};
}

}  // namespace dwg
