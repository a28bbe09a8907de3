#include "drawing/drawing_plot.h"

#include <cstdint>
#include <vector>

#include "geometry/view_mapping.h"

namespace dwg {

void PlotDecoded(SheetPlotter& plotter, const DecodedElement& e, std::string_view text) {
  switch (e.kind) {
    case ElementKind::Line: plotter.PlotLine(e.x, e.y, e.a, e.b); break;
    case ElementKind::Component: plotter.PlotOutline(e.x, e.y, e.a, e.b); break;
    case ElementKind::Text: plotter.PlotText(e.x, e.y, e.a, text); break;
  }
}

namespace {

void Plot(const DrawingModel& model, SheetPlotter& plotter, const DecodedElement& e) {
  PlotDecoded(plotter, e, e.kind == ElementKind::Text ? model.Text(e) : std::string_view());
}

}  // namespace

void PlotDrawing(const DrawingModel& model, const std::optional<ViewRect>& view, SheetPlotter& plotter,
                 const std::atomic<bool>* cancel) {
  constexpr std::size_t kBetweenLooks = 4096;  // elements drawn between looks at `cancel`
  const auto cancelled = [cancel](std::size_t drawn) {
    return cancel && drawn % kBetweenLooks == 0 && cancel->load(std::memory_order_relaxed);
  };
  const SheetSize& sheet = model.Sheet();
  PlotViewFrame(model, view, plotter);
  const ViewRect shown = view.value_or(WholeSheet(sheet));
  const ViewMapping mapping(plotter.Graph().Frame(), shown);
  const double slackX = 2 * mapping.UnitsPerPixelX(), slackY = 2 * mapping.UnitsPerPixelY();
  const auto& elements = model.Elements();
  if (!view) {
    for (std::size_t i = 0; i < elements.size() && !cancelled(i); ++i) Plot(model, plotter, elements[i]);
    return;
  }
  // Only what the view holds is drawn, a pixel's worth of room around it for rounding.
  const DrawingBox near{shown.left - slackX, shown.top - slackY, shown.right + slackX, shown.bottom + slackY};
  std::vector<std::uint32_t> shownElements;
  model.ElementsIn(near, shownElements);
  // A text among them is drawn when its box as drawn meets the frame.
  for (std::size_t k = 0; k < shownElements.size() && !cancelled(k); ++k) Plot(model, plotter, elements[shownElements[k]]);
}

void PlotViewFrame(const DrawingModel& model, const std::optional<ViewRect>& view, SheetPlotter& plotter) {
  plotter.SetView(view);
  plotter.PrepareSheetPlot(model.Sheet().x, model.Sheet().y);
  plotter.SetView(std::nullopt);  // a scan on this plotter draws the whole sheet
}

void PlotElement(const DrawingModel& model, SheetPlotter& plotter, std::size_t element, const QColor& colour) {
  if (element >= model.Elements().size()) return;
  plotter.SetDrawingColour(colour);
  Plot(model, plotter, model.Elements()[element]);
}

}  // namespace dwg
