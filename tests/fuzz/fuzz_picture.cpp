// Draws arbitrary bytes as a drawing on small surfaces, in both builds: the
// whole sheet, and a view taken from header bytes the drawing does not use
// (11 to 18), through the kept drawing as the window redraws it; then asks
// what lies under a few points.

#include <QGuiApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "scanner/drawing_scanner.h"
#include "drawing/drawing_model.h"
#include "drawing/drawing_plot.h"
#include "plotting/sheet_plotter.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

std::int32_t Int16At(const std::uint8_t* data, std::size_t size, std::size_t at) {
  if (at + 1 >= size) return 0;
  return static_cast<std::int16_t>(data[at] | (data[at + 1] << 8));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static dwg::SheetPlotter plotter({0, 8, 160, 120});
  for (const auto assembly : {dwg::TextAssembly::PrintableLimited, dwg::TextAssembly::RawBytes}) {
    dwg::RecordLog log;
    dwg::DrawingModel model;
    model.SetTextScale(0.5);
    dwg::ScanListeners listeners{&model, &plotter};
    dwg::ScanDrawingBytes({data, size}, "fuzz.dwg", assembly, log, listeners);

    const double left = Int16At(data, size, 11), top = Int16At(data, size, 13);
    const double width = 1 + (Int16At(data, size, 15) & 0x7FFF), height = 1 + (Int16At(data, size, 17) & 0x7FFF);
    const dwg::ViewRect view{left, top, left + width, top + height};
    dwg::PlotDrawing(model, view, plotter);
    dwg::PlotElement(model, plotter, 0, Qt::cyan);
    for (const auto& [x, y] : {std::pair{left, top}, std::pair{left + width / 2, top + height / 2}}) {
      const auto hit = model.HitTest(x, y, 3.0);
      Check(!hit || *hit < model.Elements().size());
    }
    Check(!model.ElementAtLogLine(log.size()) || log.size() > 0);
  }
  return 0;
}
