/*
 * Plots a drawing model through a SheetPlotter onto one of two targets: a PictureDevice that
 * writes into the sink SaveFile supplies, or a printer page. Both take the sheet size from
 * build.paintBox; the file gets screen colours, the page gets paper colours and a transform that
 * fits the sheet to it.
 */
#include "windows/picture_export.h"

#include <QPainter>

#include "file_safety/file_save.h"
#include "scanner/failure.h"
#include "drawing/drawing_plot.h"
#include "documents/picture_device.h"

namespace dwg {

void ExportPicture(const DrawingModel& model, const std::optional<ViewRect>& view, const BuildSettings& build,
                   const std::string& fileName, FileLedger& ledger, int pixelRatio) {
  // Settled before SaveFile is called, so a name with another extension throws with no save begun.
  const std::optional<PictureFormat> format = PictureFormatOfName(fileName);
  if (!format) throw Failure::Saying(FailureKind::BadRequest, "A picture's name ends in .png, .svg or .pdf: " + fileName);
  SaveFile(fileName, [&](ByteSink& sink) {
    PictureDevice device(*format, build.paintBox.width, build.paintBox.height, sink,
                         *format == PictureFormat::Png ? std::max(pixelRatio, 1) : 1);
    {
      SheetPlotter plotter(device.Device(), build.paintBox, PlotColours::Screen());
      PlotDrawing(model, view, plotter);
    }  // the plotter's painter ends here: the document is complete
    device.Finish(fileName);
  }, &ledger);
}

void PreparePrinter(QPrinter& printer, const BuildSettings& build) {
  printer.setPageOrientation(build.paintBox.width > build.paintBox.height ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait);
}

void PrintPicture(const DrawingModel& model, const std::optional<ViewRect>& view, const BuildSettings& build,
                  QPrinter& printer) {
  // The same plotting as every picture, on the page, scaled to fit it.
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  // The smaller ratio keeps the whole picture on the page: a 400 by 300 box on 2000 by 3000 pixels
  // gives min(5, 10) = 5, so it prints 2000 by 1500 and moves down by (3000 - 1500) / 2 = 750.
  const double scale = std::min(page.width() / build.paintBox.width, page.height() / build.paintBox.height);
  QTransform fit;
  // Translate comes before scale so that the offsets stay in page pixels; in the other order they
  // would be scaled too.
  fit.translate((page.width() - build.paintBox.width * scale) / 2, (page.height() - build.paintBox.height * scale) / 2);
  fit.scale(scale, scale);
  SheetPlotter plotter(printer, build.paintBox, PlotColours::Paper());
  plotter.Surface().SetTransform(fit);
  PlotDrawing(model, view, plotter);
  if (!plotter.Surface().Painter().isActive()) throw Failure(FailureKind::CannotPrint, {});
  plotter.Surface().Release();
}

}  // namespace dwg
