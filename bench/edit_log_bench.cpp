// "Edit" on a long record log, timed end to end through the real window: the
// read-only view is scrolled and a line picked, Edit is clicked with a real
// mouse press and release, and the event loop runs until the text box is on
// show. A timer ticking every 10 ms measures the longest time the window's
// thread went without handling events (a freeze), and whether a panel was up
// meanwhile; then whether the text box shows the same lines and caret.
//
//   edit_log_bench [RECORDS [any|large]]   (1,000,000 of any shape by default)

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QThread>
#include <QTimer>
#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "process_figures.h"
#include "support/sample_drawings.h"
#include "support/temp_dir.h"
#include "support/window_seams.h"
#include "windows/drawing_window.h"
#include "windows/main_window.h"

namespace {

using dwg::bench::CpuSeconds;
using dwg::bench::PeakMiB;

void Click(QWidget* widget) {
  const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::size_t records = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  const bool any = argc <= 2 || std::string(argv[2]) != "large";
  dwg::test::TempDir dir;
  const std::string drawing = dir.Path("large.dwg");
  dwg::test::WriteFileBytes(drawing, any ? dwg::test::AnyShapeDrawing(3, records) : dwg::test::LargeDrawing(records));

  const dwg::BuildSettings& build = dwg::TarnwickBuild();
  dwg::test::ScriptedDialogs dialogs;
  dwg::test::CapturedErrors errors;
  dwg::TForm1 form1(build, dialogs, errors);
  dwg::TForm2 form2(build.drawingWindow, build.paintBox);
  form1.SetDrawingWindow(&form2);
  form1.show();
  form2.show();
  dialogs.answers.push_back(QString::fromStdString(drawing));
  form1.Button1Click();
  dwg::test::WaitUntilDone(form1);
  QApplication::processEvents();
  ::malloc_trim(0);
  const long peakBefore = PeakMiB();
  const std::size_t lines = form1.Session().Lines().size();
  std::printf("drawing: %zu records %s, %zu log lines; %s; %ld MiB peak before Edit\n", records,
              any ? "of any shape" : "(the bench's)", lines,
              form1.LogView1->isVisible() ? "read-only view" : "text box", peakBefore);
  if (!form1.LogView1->isVisible()) return 1;

  // Somewhere in the middle, as a user who read on would be.
  const std::uint64_t picked = lines * 3 / 5;
  form1.LogView1->SelectLines(picked, 1);
  QApplication::processEvents();

  QElapsedTimer sinceTick;
  double longestStall = 0;
  bool panelSeen = false;
  QTimer ticks;
  ticks.setInterval(10);
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    longestStall = std::max(longestStall, sinceTick.nsecsElapsed() / 1e6);
    sinceTick.restart();
    for (QWidget* child : form1.findChildren<QWidget*>()) {
      if (child->isVisible() && child->objectName() == QStringLiteral("ScanProgress")) panelSeen = true;
    }
  });
  // Edit, then Esc after `cancelAfter` (or never).
  const auto edit = [&](const char* what, std::chrono::milliseconds cancelAfter) {
    longestStall = 0;
    panelSeen = false;
    const auto start = std::chrono::steady_clock::now();
    const double cpu = CpuSeconds();
    sinceTick.start();
    ticks.start();
    // The click runs the windows until the fill is over: Esc comes from a timer.
    QTimer esc;
    esc.setSingleShot(true);
    QObject::connect(&esc, &QTimer::timeout, [&] {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(form1.LogView1, &key);
    });
    esc.start(cancelAfter);
    Click(form1.LogView1->EditButton());
    // Measured from the click: a click that does all the work at once is one stall.
    longestStall = std::max(longestStall, sinceTick.nsecsElapsed() / 1e6);
    dwg::test::WaitUntilDone(form1);
    QApplication::processEvents();
    longestStall = std::max(longestStall, sinceTick.nsecsElapsed() / 1e6);
    ticks.stop();
    std::printf("%s: %.2f s wall, %.2f s CPU; longest the window went without events: %.0f ms "
                "(a progress panel %s); %s; %ld MiB peak (+%ld)\n",
                what, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                CpuSeconds() - cpu, longestStall, panelSeen ? "was shown" : "was not shown",
                form1.Memo1->isVisible() ? "the text box is on show" : "the read-only view is on show", PeakMiB(),
                PeakMiB() - peakBefore);
  };
  edit("Edit, Esc after 2 s", std::chrono::seconds(2));
  form1.LogView1->SelectLines(picked, 1);
  edit("Edit -> text box", std::chrono::minutes(10));

  const QTextCursor caret = form1.Memo1->textCursor();
  const int topBlock = form1.Memo1->verticalScrollBar()->value();
  std::printf("caret on block %d (log line %llu picked), top block %d, %d blocks in the box\n", caret.blockNumber(),
              static_cast<unsigned long long>(picked), topBlock, form1.Memo1->document()->blockCount());

  // A new drawing over the edited log: the text box let go of.
  dialogs.answers.push_back(QString::fromStdString(drawing));
  const auto again = std::chrono::steady_clock::now();
  form1.Button1Click();
  dwg::test::WaitUntilDone(form1);
  QApplication::processEvents();
  std::printf("Select File again over the text box: %.2f s wall; %ld MiB peak\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count(), PeakMiB());
  for (const QString& error : errors.shown) std::fprintf(stderr, "error: %s\n", error.toLocal8Bit().constData());
  return 0;
}
