#pragma once

#include <QColor>
#include <atomic>
#include <optional>
#include <string_view>

#include "drawing/drawing_model.h"
#include "plotting/sheet_plotter.h"
#include "geometry/view_rect.h"

namespace dwg {

// Draws a kept drawing as a view of it: the sheet's axes, then what the view
// holds in file order. The window's redraws, its exported pictures and its
// prints all come from here.
// With `cancel`, it stops early (the picture unfinished) once that is set.
void PlotDrawing(const DrawingModel& model, const std::optional<ViewRect>& view, SheetPlotter& plotter,
                 const std::atomic<bool>* cancel = nullptr);

// Sets the plotter up for a view of the drawing (its mapping, the sheet's
// axes and grid) without drawing any element: for pixels drawn elsewhere.
void PlotViewFrame(const DrawingModel& model, const std::optional<ViewRect>& view, SheetPlotter& plotter);

// Draws one element again in `colour`, over the view PlotDrawing last drew.
void PlotElement(const DrawingModel& model, SheetPlotter& plotter, std::size_t element, const QColor& colour);

// Draws a decoded element, its numbers handed to the plotter as they are
// kept; `text`: a text's bytes. Every picture of a kept drawing draws so.
void PlotDecoded(SheetPlotter& plotter, const DecodedElement& e, std::string_view text);

}  // namespace dwg
