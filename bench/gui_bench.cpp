// Time from "Select File" to a shown drawing (picture, status line, record
// log), and the cost of a pick, on the offscreen platform, for a drawing of
// many records; with the process's peak memory.
//
//   gui_bench [RECORDS]   (100,000 by default)

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

#include "process_figures.h"
#include "support/sample_drawings.h"
#include "support/temp_dir.h"
#include "support/window_seams.h"
#include "windows/main_window.h"
#include "windows/drawing_window.h"

namespace {

using dwg::bench::CpuSeconds;
using dwg::bench::PeakMiB;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::size_t records = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  dwg::test::TempDir dir;
  const std::string drawing = dir.Path("large.dwg");
  dwg::test::WriteFileBytes(drawing, dwg::test::LargeDrawing(records));
  std::printf("before any scan: %ld MiB peak\n", PeakMiB());

  for (const dwg::BuildSettings* build : {&dwg::QuillonBuild(), &dwg::TarnwickBuild()}) {
    dwg::test::ScriptedDialogs dialogs;
    dwg::test::CapturedErrors errors;
    dwg::TForm1 form1(*build, dialogs, errors);
    dwg::TForm2 form2(build->drawingWindow, build->paintBox);
    form1.SetDrawingWindow(&form2);
    form1.show();
    for (int run = 0; run < 2; ++run) {
      dialogs.answers.push_back(QString::fromStdString(drawing));
      const auto start = std::chrono::steady_clock::now();
      form1.Button1Click();
      dwg::test::WaitUntilDone(form1);
      QApplication::processEvents();  // the log and the picture are painted
      const double seconds = Seconds(start);
      std::printf("%-9s Select File -> picture, status line and log, %zu records (%zu log lines, %s): %.3f s, "
                  "%ld MiB peak so far\n",
                  build->programName.c_str(), records, form1.Session().Lines().size(),
                  form1.LogView1->isVisible() ? "read-only view" : "text box", seconds, PeakMiB());
    }
    // A pick changes only the highlight: over the kept picture.
    const std::size_t elements = form2.Model().Elements().size();
    double worst = 0;
    for (std::size_t k = 1; k <= 20 && elements; ++k) {
      const auto start = std::chrono::steady_clock::now();
      form2.Highlight(elements * k / 21, false);
      form2.Redraw();
      worst = std::max(worst, Seconds(start));
    }
    std::printf("%-9s pick (highlight only), worst of 20: %.2f ms\n", build->programName.c_str(), worst * 1e3);
    for (const QString& error : errors.shown) std::fprintf(stderr, "error: %s\n", error.toLocal8Bit().constData());
  }
  return 0;
}
