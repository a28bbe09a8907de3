// Each zoom, pan, arrow, wheel, resize and Fit step of the drawing window,
// timed end to end through the real windows: the key or wheel event is sent
// to the widget as the system would, and the clock stops once the paint box
// has painted the new picture. CPU time (the process's, every thread) and
// wall time, on the offscreen platform, with the process's peak memory.
//
//   window_steps_bench [RECORDS [any|large [opens]]]   (1,000,000 of any shape by default;
//   "opens": the two opens alone, for their memory)

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWheelEvent>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "process_figures.h"
#include "support/sample_drawings.h"
#include "support/temp_dir.h"
#include "support/window_seams.h"
#include "windows/drawing_window.h"
#include "windows/main_window.h"

namespace {

using dwg::bench::CpuSeconds;
using dwg::bench::PeakMiB;
using dwg::bench::ResidentMiB;

// Counts the paint box's paint events.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    // False lets the event go on to the paint box; true would swallow the paint and leave nothing
    // drawn.
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::size_t records = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  const bool any = argc <= 2 || std::string(argv[2]) != "large";
  dwg::test::TempDir dir;
  const std::string drawing = dir.Path("large.dwg");
  dwg::test::WriteFileBytes(drawing, any ? dwg::test::AnyShapeDrawing(3, records) : dwg::test::LargeDrawing(records));
  std::printf("drawing: %zu records %s\n", records, any ? "of any shape" : "(the bench's)");

  const dwg::BuildSettings& build = dwg::TarnwickBuild();
  dwg::test::ScriptedDialogs dialogs;
  dwg::test::CapturedErrors errors;
  dwg::TForm1 form1(build, dialogs, errors);
  dwg::TForm2 form2(build.drawingWindow, build.paintBox);
  form1.SetDrawingWindow(&form2);
  form1.show();
  form2.show();
  ::malloc_trim(0);
  std::printf("before opening: %ld MiB peak (the drawing's bytes were made here), %ld MiB held\n", PeakMiB(),
              ResidentMiB());
  const auto open = [&](const char* what) {
    dialogs.answers.push_back(QString::fromStdString(drawing));
    const auto openStart = std::chrono::steady_clock::now();
    const double openCpu = CpuSeconds();
    form1.Button1Click();
    dwg::test::WaitUntilDone(form1);
    QApplication::processEvents();
    std::printf("%s: %.3f s wall, %.3f s CPU, %ld MiB peak, %ld MiB held after\n", what,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - openStart).count(),
                CpuSeconds() - openCpu, PeakMiB(), ResidentMiB());
  };
  open("open");
  open("open again over it");
  if (argc > 3 && std::string(argv[3]) == "opens") return 0;

  QWidget* paintBox = form2.findChild<QWidget*>(QStringLiteral("PaintBox1"));
  PaintCounter counter, statusCounter;
  paintBox->installEventFilter(&counter);
  // The pointer rests on the drawing, as it does where a user presses the
  // keys: each step also writes the place and zoom under it in the status
  // line, and a step is on screen once that is painted too.
  QWidget* statusLine = form2.findChild<QWidget*>(QStringLiteral("StatusLine"));
  statusLine->installEventFilter(&statusCounter);
  {
    const QPointF at(paintBox->width() / 2.0, paintBox->height() / 2.0);
    QMouseEvent move(QEvent::MouseMove, at, paintBox->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(paintBox, &move);
    QApplication::processEvents();
  }
  const auto key = [&](Qt::Key k) {
    return [&form2, k] {
      QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
      QApplication::sendEvent(&form2, &press);
    };
  };
  const auto wheel = [&](int notches) {
    return [paintBox, notches] {
      const QPointF at(paintBox->width() / 2.0, paintBox->height() / 2.0);
      QWheelEvent event(at, paintBox->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                        Qt::NoScrollPhase, false);
      QApplication::sendEvent(paintBox, &event);
    };
  };
  const auto resize = [&](int dx, int dy) { return [&form2, dx, dy] { form2.resize(form2.width() + dx, form2.height() + dy); }; };
  const std::vector<std::pair<const char*, std::function<void()>>> steps = {
      {"+ (zoom in)", key(Qt::Key_Plus)},   {"+", key(Qt::Key_Plus)},          {"+", key(Qt::Key_Plus)},
      {"left arrow", key(Qt::Key_Left)},    {"right arrow", key(Qt::Key_Right)}, {"up arrow", key(Qt::Key_Up)},
      {"down arrow", key(Qt::Key_Down)},    {"- (zoom out)", key(Qt::Key_Minus)}, {"-", key(Qt::Key_Minus)},
      {"-", key(Qt::Key_Minus)},            {"wheel in", wheel(1)},             {"wheel out", wheel(-1)},
      {"-", key(Qt::Key_Minus)},            {"left arrow (sheet beside)", key(Qt::Key_Left)},
      {"Home", key(Qt::Key_Home)},          {"resize +40,+30", resize(40, 30)}, {"resize back", resize(-40, -30)},
      {"F (fit all elements)", key(Qt::Key_F)}, {"Home", key(Qt::Key_Home)},
  };
  // Per step: until the first picture of the new view is painted (a preview
  // where the view is drawn behind), then until the view's own is.
  double worstFirstCpu = 0, worstFirstWall = 0, worstExactWall = 0;
  std::printf("%-28s %21s %21s\n", "step", "first picture", "the view's own");
  for (const auto& [name, step] : steps) {
    const int paintsBefore = counter.paints, statusBefore = statusCounter.paints;
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    step();
    double firstCpu = -1, firstWall = -1;
    for (int idle = 0; idle < 3;) {
      const int paints = counter.paints;
      QApplication::processEvents(QEventLoop::AllEvents);
      if (firstCpu < 0 && counter.paints > paintsBefore && statusCounter.paints > statusBefore) {
        firstCpu = CpuSeconds() - cpu;
        firstWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      }
      const bool settled = counter.paints > paintsBefore && !form2.ViewPending();
      idle = settled && counter.paints == paints ? idle + 1 : 0;
      if (!settled) QThread::msleep(1);
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) break;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double used = CpuSeconds() - cpu;
    worstFirstCpu = std::max(worstFirstCpu, firstCpu);
    worstFirstWall = std::max(worstFirstWall, firstWall);
    worstExactWall = std::max(worstExactWall, wall);
    std::printf("%-28s %6.1f ms CPU %5.0f wall %6.1f ms CPU %5.0f wall  (%d paints)\n", name, firstCpu * 1e3,
                firstWall * 1e3, used * 1e3, wall * 1e3, counter.paints - paintsBefore);
  }
  std::printf("worst step: first picture %.1f ms CPU, %.1f ms wall; the view's own %.1f ms wall; %ld MiB peak\n",
              worstFirstCpu * 1e3, worstFirstWall * 1e3, worstExactWall * 1e3, PeakMiB());
  for (const QString& error : errors.shown) std::fprintf(stderr, "error: %s\n", error.toLocal8Bit().constData());
  return 0;
}
