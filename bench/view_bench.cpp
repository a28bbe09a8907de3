// Redrawing views of a large drawing and finding what lies under a point, on
// the offscreen platform.
//
//   view_bench [RECORDS]   (100,000 by default)

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "session/build_settings.h"
#include "scanner/drawing_scanner.h"
#include "support/sample_drawings.h"
#include "support/temp_dir.h"
#include "windows/tform2.h"

namespace {

template <typename F>
double BestOf(int runs, F&& work) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::size_t records = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  dwg::test::TempDir dir;
  const std::string drawing = dir.Path("large.dwg");
  dwg::test::WriteFileBytes(drawing, dwg::test::LargeDrawing(records));

  const dwg::BuildSettings& build = dwg::TarnwickBuild();
  dwg::TForm2 form2(build.drawingWindow, build.paintBox);
  dwg::RecordLog log;
  auto scanned = form2.NewDrawing();
  dwg::ScanDrawingFile(drawing, build.textAssembly, log, *scanned);
  form2.Adopt(std::move(scanned));
  const dwg::SheetSize sheet = form2.Model().Sheet();
  std::printf("drawing: %zu records, %zu elements kept, sheet %d x %d\n", records, form2.Model().Elements().size(),
              sheet.x, sheet.y);

  const double whole = BestOf(5, [&] {
    form2.SetView(std::nullopt);
    form2.Redraw();
  });
  const dwg::ViewRect sixteenth{sheet.x * 0.375, sheet.y * 0.375, sheet.x * 0.625, sheet.y * 0.625};
  const double zoomed = BestOf(5, [&] {
    form2.SetView(sixteenth);
    form2.Redraw();
  });
  std::printf("redraw, whole sheet:                 %7.1f ms (best of 5)\n", whole * 1e3);
  std::printf("redraw, zoomed to 1/16 of the sheet: %7.1f ms (best of 5)\n", zoomed * 1e3);

  std::mt19937 random(1);
  std::uniform_real_distribution<double> px(0, build.paintBox.width), py(0, build.paintBox.height);
  constexpr int kTests = 10000;
  std::size_t hits = 0;
  form2.SetView(std::nullopt);
  form2.Redraw();
  const double hitTests = BestOf(3, [&] {
    for (int i = 0; i < kTests; ++i) hits += form2.ElementAt(QPointF(px(random), py(random))).has_value();
  });
  std::printf("hit test, whole sheet:               %7.4f ms each (%d random points, %zu hits)\n",
              hitTests / kTests * 1e3, kTests, hits / 3);
  return 0;
}
