/*
 * Works out zoomed, fitted and panned views as plain values and cuts segments to a view, without
 * any shared state. ReachOf supplies the area that the other operations are limited by.
 * ZoomedAbout and ViewAround first settle a size, then pass their rectangle through Panned with no
 * movement, which brings its centre into the reach.
 */
#include "geometry/view_rect.h"

#include "geometry/plot_mapping.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

namespace dwg {

ViewRect WholeSheet(const SheetSize& sheet) {
  return {0, 0, static_cast<double>(sheet.x), static_cast<double>(sheet.y)};
}

double Zoom(const ViewRect& view, const SheetSize& sheet) {
  if (sheet.y <= 0 || view.Height() <= 0) return 1.0;
  return sheet.y / view.Height();
}

bool CanZoom(const SheetSize& sheet) { return sheet.x > 0 && sheet.y > 0; }

ViewReach ReachOf(const SheetSize& sheet, const std::optional<ViewRect>& elements) {
  // With a limit of 4 sheets, 1.5 sheets are added on each side: a sheet 100 wide reaches from
  // -150 to 250.
  const double sideX = (kMaxViewSheets - 1) / 2 * sheet.x, sideY = (kMaxViewSheets - 1) / 2 * sheet.y;
  ViewReach reach{sheet, {-sideX, -sideY, sheet.x + sideX, sheet.y + sideY}};
  if (elements) {
    reach.area.left = std::min(reach.area.left, elements->left);
    reach.area.top = std::min(reach.area.top, elements->top);
    reach.area.right = std::max(reach.area.right, elements->right);
    reach.area.bottom = std::max(reach.area.bottom, elements->bottom);
  }
  return reach;
}

ViewRect ZoomedAbout(const ViewRect& view, const ViewReach& reach, double factor, double x, double y) {
  if (!CanZoom(reach.sheet) || factor <= 0) return view;
  // One factor for both sides, so that the view keeps its shape; limited so
  // that neither side leaves its range.
  const double smallest = std::max(kMinViewSide / view.Width(), kMinViewSide / view.Height());
  const double largest = std::min(reach.area.Width() / view.Width(), reach.area.Height() / view.Height());
  // Both bounds take in 1, which keeps them in order for std::clamp and lets a view already past a
  // limit stay as it is. At 3 units wide, smallest is 4/3, so zooming in is held at scale 1.
  const double scale = std::clamp(1.0 / factor, std::min(smallest, 1.0), std::max(largest, 1.0));
  // The point keeps its share of each side: for a view from 0 to 100, x = 20 and scale 0.5 give 10
  // to 60, with x still a fifth of the way across. Panned may shift this afterwards if the centre
  // lies outside the reach.
  ViewRect zoomed{x - (x - view.left) * scale, y - (y - view.top) * scale, x + (view.right - x) * scale,
                  y + (view.bottom - y) * scale};
  return Panned(zoomed, reach, 0, 0);
}

ViewRect ViewAround(const ViewRect& box, const ViewReach& reach, double margin) {
  const SheetSize& sheet = reach.sheet;
  if (!CanZoom(sheet)) return WholeSheet(sheet);
  const double aspect = double(sheet.x) / sheet.y;  // width over height
  // The larger height is the one that holds the box both ways. At aspect 2, a box of 100 by 20
  // needs max(20, 50) = 50, and a margin of 0.1 makes that 60.
  double height = std::max(box.Height(), box.Width() / aspect) * (1 + 2 * margin);
  // On a sheet taller than wide the width is the short side, so the height limit rises: aspect 0.5
  // gives 8, hence a width of 4.
  const double smallest = kMinViewSide * std::max(1.0, 1.0 / aspect);
  const double largest = std::max(reach.area.Height(), reach.area.Width() / aspect);
  height = std::clamp(height, smallest, largest);
  const double width = height * aspect;
  const double cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  return Panned({cx - width / 2, cy - height / 2, cx + width / 2, cy + height / 2}, reach, 0, 0);
}

ViewRect Panned(const ViewRect& view, const ViewReach& reach, double dx, double dy) {
  if (!CanZoom(reach.sheet)) return view;
  // Only the centre is limited and the size is kept, so a view may extend past the reach by half
  // its size.
  const double cx = std::clamp((view.left + view.right) / 2 + dx, reach.area.left, reach.area.right);
  const double cy = std::clamp((view.top + view.bottom) / 2 + dy, reach.area.top, reach.area.bottom);
  const double halfW = view.Width() / 2, halfH = view.Height() / 2;
  return {cx - halfW, cy - halfH, cx + halfW, cy + halfH};
}

std::optional<DrawingSegment> ClipSegment(double x0, double y0, double x1, double y1, const ViewRect& view) {
  const double dx = x1 - x0, dy = y1 - y0;
  const auto range = InsideRange(x0, y0, dx, dy, view.left, view.top, view.right, view.bottom);
  if (!range) return std::nullopt;
  return DrawingSegment{x0 + range->first * dx, y0 + range->first * dy, x0 + range->second * dx,
                        y0 + range->second * dy};
}

}  // namespace dwg
