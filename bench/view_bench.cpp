// Redrawing views of a large drawing and finding what lies under a point, on
// the offscreen platform; then the same on a drawing of long diagonal lines,
// which no cell of a grid holds alone.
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
#include "drawing/drawing_plot.h"
#include "windows/drawing_window.h"

namespace {

constexpr std::size_t kDiagonalLines = 100000;
constexpr int kHitTests = 10000;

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

// A square share of the sheet about its middle: 1/16 for a quarter of each side.
dwg::ViewRect MiddleShare(const dwg::SheetSize& sheet, double sideShare) {
  const double low = 0.5 - sideShare / 2, high = 0.5 + sideShare / 2;
  return {sheet.x * low, sheet.y * low, sheet.x * high, sheet.y * high};
}

// Scans `bytes` into `form2`; the seconds it took, drawing and indexing included.
double Scan(dwg::TForm2& form2, const dwg::BuildSettings& build, const dwg::test::TempDir& dir,
            const std::string& name, const std::string& bytes) {
  const std::string drawing = dir.Path(name);
  dwg::test::WriteFileBytes(drawing, bytes);
  dwg::RecordLog log;
  return BestOf(1, [&] {
    auto scanned = form2.NewDrawing();
    dwg::ScanDrawingFile(drawing, build.textAssembly, log, *scanned);
    form2.Adopt(std::move(scanned));
  });
}

void PrintRedraws(dwg::TForm2& form2) {
  const dwg::SheetSize sheet = form2.Model().Sheet();
  // What a change of view costs: the view drawn afresh from the kept drawing.
  dwg::SheetPlotter plotter(dwg::TarnwickBuild().paintBox);
  const auto redraw = [&](const std::optional<dwg::ViewRect>& view) {
    return BestOf(5, [&] { dwg::PlotDrawing(form2.Model(), view, plotter); });
  };
  // Home puts back the scan's own picture.
  form2.SetView(MiddleShare(sheet, 0.25));
  form2.Redraw();
  const double home = BestOf(1, [&] {
    form2.SetView(std::nullopt);
    form2.Redraw();
  });
  std::printf("Home (the scan's picture put back):  %8.2f ms\n", home * 1e3);
  std::printf("whole sheet drawn afresh:            %8.2f ms (best of 5)\n", redraw(std::nullopt) * 1e3);
  std::printf("view of 1/16 of the sheet:           %8.2f ms (best of 5)\n", redraw(MiddleShare(sheet, 0.25)) * 1e3);
  std::printf("view of 1/256:                       %8.2f ms (best of 5)\n", redraw(MiddleShare(sheet, 0.0625)) * 1e3);
}

void PrintHitTests(dwg::TForm2& form2, const dwg::BuildSettings& build) {
  std::mt19937 random(1);
  std::uniform_real_distribution<double> px(0, build.paintBox.width), py(0, build.paintBox.height);
  std::size_t hits = 0;
  form2.SetView(std::nullopt);
  form2.Redraw();
  const double seconds = BestOf(3, [&] {
    for (int i = 0; i < kHitTests; ++i) hits += form2.ElementAt(QPointF(px(random), py(random))).has_value();
  });
  std::printf("hit test, whole sheet:               %8.4f ms each (%d random points, %zu hits)\n",
              seconds / kHitTests * 1e3, kHitTests, hits / 3);
}

}  // namespace

// The process's peak and present memory, from the kernel's own count.
void PrintMemory() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return;
  char line[256];
  long peak = 0, now = 0;
  while (std::fgets(line, sizeof line, status)) {
    std::sscanf(line, "VmHWM: %ld kB", &peak);
    std::sscanf(line, "VmRSS: %ld kB", &now);
  }
  std::fclose(status);
  std::printf("memory after the scan: %ld MiB peak, %ld MiB now (the drawing's bytes included)\n", peak / 1024,
              now / 1024);
}

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::size_t records = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  dwg::test::TempDir dir;
  const dwg::BuildSettings& build = dwg::TarnwickBuild();

  {
    dwg::TForm2 form2(build.drawingWindow, build.paintBox);
    const double scan = Scan(form2, build, dir, "large.dwg", dwg::test::LargeDrawing(records));
    const dwg::SheetSize sheet = form2.Model().Sheet();
    std::printf("drawing: %zu records, %zu elements kept, sheet %d x %d, scanned in %.0f ms\n", records,
                form2.Model().Elements().size(), sheet.x, sheet.y, scan * 1e3);
    PrintMemory();
    PrintRedraws(form2);
    PrintHitTests(form2, build);
  }
  {
    dwg::TForm2 form2(build.drawingWindow, build.paintBox);
    const double scan = Scan(form2, build, dir, "diagonal.dwg", dwg::test::DiagonalLinesDrawing(kDiagonalLines));
    std::printf("drawing: %zu lines across the whole sheet, scanned in %.0f ms\n", kDiagonalLines, scan * 1e3);
    PrintRedraws(form2);
    PrintHitTests(form2, build);
  }
  return 0;
}
