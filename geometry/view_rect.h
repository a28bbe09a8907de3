#pragma once

// What part of the drawing a picture shows, as plain values: a rectangle in
// drawing units, y growing downwards as in the file and the record log. The
// window's zoom and pan are operations on it; no widget here.

#include <optional>
#include <string>

#include "scanner/drawing_records.h"

namespace dwg {

struct ViewRect {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  double Width() const { return right - left; }
  double Height() const { return bottom - top; }
  bool operator==(const ViewRect&) const = default;
};

// The whole sheet: the default view, whose picture is the one every scan draws.
ViewRect WholeSheet(const SheetSize& sheet);

// How many times larger than in the whole-sheet picture things are drawn: the
// sheet's height over the view's (the text cell being a height). 1 for the
// whole sheet and for a sheet without height.
double Zoom(const ViewRect& view, const SheetSize& sheet);

// Views a window may show: from about 4 drawing units across up to four
// times the sheet's width and height. A sheet with a side of 0 has only its
// whole-sheet view (nothing is plotted on it).
inline constexpr double kMinViewSide = 4.0;
inline constexpr double kMaxViewSheets = 4.0;
bool CanZoom(const SheetSize& sheet);

// Where views may go: the largest view, four times the sheet each way and
// centred on it, grown to take in every element where elements lie further
// off, so that each of them can be reached (zoomed to, fitted, panned to).
// A view's centre stays within it.
struct ViewReach {
  SheetSize sheet;
  ViewRect area;
};
ViewReach ReachOf(const SheetSize& sheet, const std::optional<ViewRect>& elements = std::nullopt);

// `view` scaled by `factor` (> 1 zooms in) about the point (x, y), which
// stays where it is; the size kept within the limits above.
ViewRect ZoomedAbout(const ViewRect& view, const ViewReach& reach, double factor, double x, double y);
// The view of the sheet's shape around `box` (drawing units), with `margin`
// of its size to spare on each side, within the limits above: for "Zoom to
// selection" and "Fit all elements". The whole sheet when it cannot zoom.
ViewRect ViewAround(const ViewRect& box, const ViewReach& reach, double margin);
// `view` moved by (dx, dy) drawing units, so that its centre stays within
// the reach.
ViewRect Panned(const ViewRect& view, const ViewReach& reach, double dx, double dy);

// The same, within the reach of the sheet alone.
inline ViewRect ZoomedAbout(const ViewRect& view, const SheetSize& sheet, double factor, double x, double y) {
  return ZoomedAbout(view, ReachOf(sheet), factor, x, y);
}
inline ViewRect ViewAround(const ViewRect& box, const SheetSize& sheet, double margin) {
  return ViewAround(box, ReachOf(sheet), margin);
}
inline ViewRect Panned(const ViewRect& view, const SheetSize& sheet, double dx, double dy) {
  return Panned(view, ReachOf(sheet), dx, dy);
}

struct DrawingSegment {
  double x0, y0, x1, y1;
};
// The part of the segment inside `view`, edges included; nothing when it lies
// wholly outside.
std::optional<DrawingSegment> ClipSegment(double x0, double y0, double x1, double y1, const ViewRect& view);

}  // namespace dwg
