/*
 * Plots a drawing model into a picture file or onto a printer page. Both ways put a SheetPlotter
 * over the target, run PlotDrawing on it and end the painting before the result counts as done.
 * The file way does this inside SaveFile's callback.
 */
#include "windows/picture_export.h"

#include <QPainter>

#include "file_safety/file_save.h"
#include "scanner/failure.h"
#include "drawing/drawing_plot.h"
#include "documents/picture_device.h"

namespace dwg {

void ExportPicture(const DrawingModel& model, const std::optional<ViewRect>& view, const PaintBoxPlace& box,
                   const std::string& fileName, FileLedger& ledger, int pixelRatio) {
  const std::optional<PictureFormat> format = PictureFormatOfName(fileName);
  // Thrown before SaveFile is called, so a wrong extension starts no save.
  if (!format) throw Failure::Saying(FailureKind::BadRequest, "A picture's name ends in .png, .svg or .pdf: " + fileName);
  SaveFile(fileName, [&](ByteSink& sink) {
    PictureDevice device(*format, box.width, box.height, sink,
                         *format == PictureFormat::Png ? std::max(pixelRatio, 1) : 1);
    {
      SheetPlotter plotter(device.Device(), box, PlotColours::Screen());
      PlotDrawing(model, view, plotter);
    }  // the plotter's painter ends here: the document is complete
    device.Finish(fileName);
  }, &ledger);
}

void PreparePrinter(QPrinter& printer, const PaintBoxPlace& box) {
  printer.setPageOrientation(box.width > box.height ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void PrintPicture(const DrawingModel& model, const std::optional<ViewRect>& view, const PaintBoxPlace& box,
                  QPrinter& printer) {
  // The same plotting as every picture, on the page, scaled to fit it.
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  // The smaller ratio keeps the whole box on the page: a 600 x 400 box on 4800 x 6400 pixels gives
  // min(8, 16) = 8.
  const double scale = std::min(page.width() / box.width, page.height() / box.height);
  QTransform fit;
  // Centres what is left over, here (6400 - 3200) / 2 = 1600 down. Translating before scaling
  // keeps this offset in page pixels.
  fit.translate((page.width() - box.width * scale) / 2, (page.height() - box.height * scale) / 2);
  fit.scale(scale, scale);
  SheetPlotter plotter(printer, box, PlotColours::Paper());
  plotter.Surface().SetTransform(fit);
  PlotDrawing(model, view, plotter);
  if (!plotter.Surface().Painter().isActive()) throw Failure(FailureKind::CannotPrint, {});
  plotter.Surface().Release();
}

}  // namespace dwg
