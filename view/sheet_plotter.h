#pragma once

// The picture of a scan: sets up the plot for the sheet, then draws each line,
// component outline and text as the scanner hands it over. Draws on its own
// surface, the paint box's pixels; the window only shows them.

#include <cstdint>

#include "scanner/scan_listener.h"
#include "view/plot_surface.h"
#include "view/window_geometry.h"
#include "view/xy_graph.h"

namespace dwg {

inline constexpr std::int32_t PlotScale = 1;  ///< plot world units per drawing unit

class SheetPlotter : public ScanListener {
 public:
  explicit SheetPlotter(const PaintBoxPlace& place);

  void PrepareSheetPlot(std::int32_t sheetSizeX, std::int32_t sheetSizeY);
  void PlotLineRecord(const LineRecord& record);
  void PlotComponentRecord(const ComponentRecord& record);
  void PlotTextRecord(const TextRecord& record);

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

  PaintBoxPlace place_;
  PlotSurface surface_;
  XyGraph graph_;
  std::int32_t sheetSizeY_ = 0;
  int textCellHeight_ = 0;  ///< of the surface's text font; 0 while it is the axis font
};

}  // namespace dwg
