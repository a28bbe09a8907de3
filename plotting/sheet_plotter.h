#pragma once

// The picture of a scan: sets up the plot for the sheet, then draws each line,
// component outline and text as the scanner hands it over. Draws on its own
// surface, the paint box's pixels; the window only shows them.

#include <cstdint>

#include "scanner/scan_listener.h"
#include "plotting/plot_colours.h"
#include "plotting/plot_surface.h"
#include "geometry/view_rect.h"
#include "geometry/window_geometry.h"
#include "plotting/xy_graph.h"

namespace dwg {

inline constexpr std::int32_t PlotScale = 1;  ///< plot world units per drawing unit

class SheetPlotter : public ScanListener {
 public:
  explicit SheetPlotter(const PaintBoxPlace& place, double pixelRatio = 1.0,
                        const PlotColours& colours = PlotColours::Screen());
  // Draws on `device` (a vector picture, a page) at the paint box's size.
  SheetPlotter(QPaintDevice& device, const PaintBoxPlace& place, const PlotColours& colours);

  // The part of the drawing the next PrepareSheetPlot shows; nothing, or the
  // whole sheet, for the picture every scan draws.
  void SetView(const std::optional<ViewRect>& view) { requestedView_ = view; }
  // The view being drawn and how much it is zoomed.
  const ViewRect& View() const { return view_; }
  double ZoomFactor() const { return zoom_; }

  void PrepareSheetPlot(std::int32_t sheetSizeX, std::int32_t sheetSizeY);
  // A line from (x, y) to (x + dx, y + dy); an outline from its corner.
  void PlotLine(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy);
  void PlotOutline(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  void PlotLineRecord(const LineRecord& r) { PlotLine(r.X, r.Y, r.DeltaX, r.DeltaY); }
  void PlotComponentRecord(const ComponentRecord& r) { PlotOutline(r.X, r.Y, r.Width, r.Height); }
  void PlotTextRecord(const TextRecord& record) { PlotText(record.X, record.Y, record.TextHeight, record.Text); }
  void PlotText(std::int32_t x, std::int32_t y, std::int32_t textHeight, std::string_view text);
  // The pixels the text would cover, drawn now: for picking what is drawn.
  QRect TextBox(std::int32_t x, std::int32_t y, std::int32_t textHeight, std::string_view text);
  // Draws in `colour` from now on (the ink is the picture's own).
  void SetDrawingColour(const QColor& colour);

  void SheetDecoded(const SheetSize& sheet) override { PrepareSheetPlot(sheet.x, sheet.y); }
  void LineDecoded(const LineRecord& record, std::int32_t) override { PlotLineRecord(record); }
  void ComponentDecoded(const ComponentRecord& record, std::int32_t) override { PlotComponentRecord(record); }
  void TextDecoded(const TextRecord& record, std::int32_t) override { PlotTextRecord(record); }

  PlotSurface& Surface() { return surface_; }
  const XyGraph& Graph() const { return graph_; }

 private:
  // World coordinates of a drawing point: y flipped against the sheet height.
  float WorldX(std::int32_t x) const { return static_cast<float>(x * PlotScale); }
  float WorldY(std::int32_t y) const { return static_cast<float>(sheetSizeY_ - y * PlotScale); }
  // A segment in drawing units: with a view, first cut at the view, so that
  // pixels far off the surface never distort its direction.
  void PlotSegment(double x0, double y0, double x1, double y1);
  // Sets the font for a text of this height; its lines' step (0: the axis font's).
  int UseTextFont(std::int32_t textHeight);

  PaintBoxPlace place_;
  PlotSurface surface_;
  XyGraph graph_;
  std::int32_t sheetSizeY_ = 0;
  int textCellHeight_ = 0;  ///< of the surface's text font; 0 while it is the axis font
  std::optional<ViewRect> requestedView_;
  ViewRect view_;
  bool zoomed_ = false;  ///< a view other than the whole sheet is drawn
  double zoom_ = 1.0;
  PlotColours colours_;
  QColor colour_;  ///< of what is drawn now: the ink, or a highlight
};

}  // namespace dwg
