#pragma once

#include <QPrinter>
#include <optional>
#include <string>

#include "geometry/window_geometry.h"
#include "drawing/drawing_model.h"
#include "plotting/plot_colours.h"
#include "file_safety/file_ledger.h"
#include "geometry/view_rect.h"

namespace dwg {

// The drawing window's picture of a kept drawing, for saving and printing:
// drawn by the same plotting code as the window, at the size of the paint
// box on show (the build's, or the window's with "Fill window").

// The picture as PNG, SVG or PDF by the name's extension, saved through
// SaveFile, never over a file `ledger` protects. Throws a Failure for
// another extension. A PNG has `pixelRatio` pixels per pixel, as a screen of
// that ratio shows the window.
void ExportPicture(const DrawingModel& model, const std::optional<ViewRect>& view, const PaintBoxPlace& box,
                   const std::string& fileName, FileLedger& ledger, int pixelRatio = 1);

// The picture in paper colours on one page, fitted to it, landscape when the
// picture is wider than high (set before the print dialog is shown).
void PreparePrinter(QPrinter& printer, const PaintBoxPlace& box);
void PrintPicture(const DrawingModel& model, const std::optional<ViewRect>& view, const PaintBoxPlace& box,
                  QPrinter& printer);

}  // namespace dwg
