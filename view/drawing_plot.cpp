#include "view/drawing_plot.h"

#include "view/view_mapping.h"

namespace dwg {

namespace {

void Plot(const DrawingModel& model, SheetPlotter& plotter, const DrawnElement& e) {
  switch (e.kind) {
    case ElementKind::Line: plotter.PlotLineRecord(model.LineOf(e)); break;
    case ElementKind::Component: plotter.PlotComponentRecord(model.ComponentOf(e)); break;
    case ElementKind::Text: plotter.PlotText(e.x, e.y, e.a, model.Text(e)); break;
  }
}

}  // namespace

void PlotDrawing(const DrawingModel& model, const std::optional<ViewRect>& view, SheetPlotter& plotter) {
  const SheetSize& sheet = model.Sheet();
  plotter.SetView(view);
  plotter.PrepareSheetPlot(sheet.x, sheet.y);
  plotter.SetView(std::nullopt);  // a scan on this plotter draws the whole sheet
  const ViewRect shown = view.value_or(WholeSheet(sheet));
  const ViewMapping mapping(plotter.Graph().Frame(), shown);
  const double slackX = 2 * mapping.UnitsPerPixelX(), slackY = 2 * mapping.UnitsPerPixelY();
  const auto& elements = model.Elements();
  for (const DrawnElement& e : elements) {
    if (view) {  // only what the view holds is drawn
      // A text is drawn only when its anchor is in the frame; anything else
      // when its extent meets the view. A pixel's worth of room for rounding.
      const DrawingBox box = e.kind == ElementKind::Text ? DrawingBox{double(e.x), double(e.y), double(e.x), double(e.y)}
                                                         : model.Box(e);
      if (box.right < shown.left - slackX || box.left > shown.right + slackX || box.bottom < shown.top - slackY ||
          box.top > shown.bottom + slackY) {
        continue;
      }
    }
    Plot(model, plotter, e);
  }
}

void PlotElement(const DrawingModel& model, SheetPlotter& plotter, std::size_t element, const QColor& colour) {
  if (element >= model.Elements().size()) return;
  plotter.SetDrawingColour(colour);
  Plot(model, plotter, model.Elements()[element]);
}

}  // namespace dwg
