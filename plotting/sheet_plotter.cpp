#include "plotting/sheet_plotter.h"

#include <algorithm>

#include "plotting/fonts.h"

namespace dwg {
namespace {

constexpr int kMargin = 2;        // left and top
constexpr int kAxisBand = 98;     // right and bottom: room for the x labels and caption
constexpr int kLinePenWidth = 2;
constexpr int kOutlinePenWidth = 1;
constexpr int kMaxTextCell = 2000;  // pixels

}  // namespace

SheetPlotter::SheetPlotter(const PaintBoxPlace& place, double pixelRatio, const PlotColours& colours)
    : place_(place), surface_(place.width, place.height, pixelRatio), colours_(colours), colour_(colours.ink) {}

SheetPlotter::SheetPlotter(QPaintDevice& device, const PaintBoxPlace& place, const PlotColours& colours)
    : place_(place), surface_(device, place.width, place.height), colours_(colours), colour_(colours.ink) {}

void SheetPlotter::PrepareSheetPlot(std::int32_t sheetSizeX, std::int32_t sheetSizeY) {
  sheetSizeY_ = sheetSizeY;
  const SheetSize sheet{sheetSizeX, sheetSizeY};
  // A sheet with a side of 0 cannot be zoomed, in the window or here: it is
  // drawn whole, whatever view was asked for.
  view_ = requestedView_ && CanZoom(sheet) ? *requestedView_ : WholeSheet(sheet);
  zoomed_ = view_ != WholeSheet(sheet);
  zoom_ = zoomed_ ? Zoom(view_, sheet) : 1.0;
  colour_ = colours_.ink;
  graph_.PlotInit(surface_, colours_.background, colours_.border);  // back to the axis font
  textCellHeight_ = 0;
  // The paint box's edges in its window, taken as per cent of the surface:
  // limited to 100, they give the frame the picture has always had.
  graph_.PlotSetArea(place_.left, place_.left + place_.width, place_.top, place_.top + place_.height, kMargin,
                     kAxisBand, kMargin, kAxisBand, false);
  // World y grows upwards from the sheet's foot: the view's bottom edge is
  // its lowest world y.
  graph_.PlotXAxis({.colour = colours_.axis, .caption = QStringLiteral("x axis"), .grid = true, .min = view_.left,
                    .max = view_.right, .minStep = zoomed_ ? 1.0 : 20.0});
  graph_.PlotYAxis({.colour = colours_.axis, .caption = QStringLiteral("y axis"), .grid = true,
                    .min = sheetSizeY - view_.bottom, .max = sheetSizeY - view_.top, .minStep = zoomed_ ? 1.0 : 20.0});
  if (zoomed_) {  // a view past the sheet shows where the sheet ends
    surface_.SetPenColor(colours_.SheetEdge());
    surface_.SetPenWidth(1);
    const double sx = sheetSizeX, sy = sheetSizeY;
    PlotSegment(0, 0, sx, 0);
    PlotSegment(sx, 0, sx, sy);
    PlotSegment(sx, sy, 0, sy);
    PlotSegment(0, sy, 0, 0);
  }
  surface_.SetPenColor(colours_.ink);  // the axes leave theirs; on screen it is the same white
  surface_.SetPenWidth(kLinePenWidth);
}

void SheetPlotter::SetDrawingColour(const QColor& colour) {
  colour_ = colour;
  surface_.SetPenColor(colour);
}

void SheetPlotter::PlotSegment(double x0, double y0, double x1, double y1) {
  if (zoomed_) {
    // Cut at the view grown by a pixel's worth on each side; the frame does
    // the exact cut in pixels, as for every picture.
    const double marginX = view_.Width() / 256, marginY = view_.Height() / 256;
    const auto visible = ClipSegment(x0, y0, x1, y1,
                                     {view_.left - marginX, view_.top - marginY, view_.right + marginX,
                                      view_.bottom + marginY});
    if (!visible) return;
    x0 = visible->x0, y0 = visible->y0, x1 = visible->x1, y1 = visible->y1;
  }
  graph_.PlotMoveTo(static_cast<float>(x0 * PlotScale), static_cast<float>(sheetSizeY_ - y0 * PlotScale));
  graph_.PlotLineTo(static_cast<float>(x1 * PlotScale), static_cast<float>(sheetSizeY_ - y1 * PlotScale));
}

void SheetPlotter::PlotLine(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy) {
  surface_.SetPenWidth(kLinePenWidth);
  if (!zoomed_) {  // the whole-sheet picture, exactly as it has always been drawn
    graph_.PlotMoveTo(WorldX(x), WorldY(y));
    graph_.PlotLineTo(WorldX(x + dx), WorldY(y + dy));
    return;
  }
  PlotSegment(x, y, x + dx, y + dy);
}

void SheetPlotter::PlotOutline(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  surface_.SetPenWidth(kOutlinePenWidth);
  if (!zoomed_) {
    const float left = WorldX(x), right = WorldX(x + width);
    const float top = WorldY(y), bottom = WorldY(y + height);
    graph_.PlotMoveTo(left, top);
    graph_.PlotLineTo(right, top);
    graph_.PlotLineTo(right, bottom);
    graph_.PlotLineTo(left, bottom);
    graph_.PlotLineTo(left, top);
    return;
  }
  const double l = x, t = y, rt = x + width, b = y + height;
  PlotSegment(l, t, rt, t);
  PlotSegment(rt, t, rt, b);
  PlotSegment(rt, b, l, b);
  PlotSegment(l, b, l, t);
}

int SheetPlotter::UseTextFont(std::int32_t textHeight) {
  // The cell grows with the zoom, so that a text keeps its size against the
  // drawing; limited so that a font is never absurdly large.
  const int cellHeight = zoomed_ ? std::clamp(RoundHalfEven(2 * textHeight * PlotScale * zoom_), 1, kMaxTextCell)
                                 : 2 * textHeight * PlotScale;
  if (cellHeight != textCellHeight_) {  // setting a font costs far more than comparing its size
    surface_.SetFont(TextFont(cellHeight));
    textCellHeight_ = cellHeight;
  }
  // Zoomed, the lines of a text split at '|' move apart as its letters grow,
  // keeping the whole sheet's proportions; otherwise they would overlap.
  return zoomed_ ? std::clamp(RoundHalfEven(graph_.AxisTextHeight() * zoom_), 1, kMaxTextCell) : 0;
}

void SheetPlotter::PlotText(std::int32_t x, std::int32_t y, std::int32_t textHeight, std::string_view text) {
  const int lineStep = UseTextFont(textHeight);
  graph_.PlotText(colour_, text, WorldX(x), WorldY(y), lineStep);
}

QRect SheetPlotter::TextBox(std::int32_t x, std::int32_t y, std::int32_t textHeight, std::string_view text) {
  const int lineStep = UseTextFont(textHeight);
  return graph_.TextBox(text, WorldX(x), WorldY(y), lineStep);
}

}  // namespace dwg
