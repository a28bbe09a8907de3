#include "windows/scan_progress.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace dwg {
namespace {

constexpr int kTickMs = 100;

// Input that would act on a window; painting, hovering and the like pass.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

}  // namespace

ScanProgress::ScanProgress(QWidget* parent, QWidget* area)
    : QFrame(parent), area_(area), label_(new QLabel(this)), bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
  setObjectName(QStringLiteral("ScanProgress"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  label_->setTextFormat(Qt::PlainText);
  layout->addWidget(label_);
  layout->addWidget(bar_);
  layout->addWidget(cancel_, 0, Qt::AlignRight);
  bar_->setRange(0, 1000);
  connect(cancel_, &QPushButton::clicked, this, [this] {
    if (stop_) stop_();
  });
  hide();
}

void ScanProgress::Wait(BackgroundTask& task, const QString& doing, QWidget* drawingWindow,
                        const std::function<void(const QString&)>& note) {
  QEventLoop loop;
  drawingWindow_ = drawingWindow;
  task_ = &task;
  // Over once finished or stopped; a stop before the loop runs (from a
  // listener of waiting()) is kept here, as QEventLoop forgets a quit
  // asked for before exec().
  bool over = false;
  const auto end = [&] {
    over = true;
    loop.quit();
  };
  stop_ = [&] {
    task.Cancel();
    end();  // a read that hangs is left behind, not waited for
  };
  const auto tick = [&] {
    const BackgroundTask::Progress far = task.HowFar();
    const int permille =
        far.total ? static_cast<int>(std::min<std::uint64_t>(far.done * 1000 / far.total, 1000)) : 0;
    if (far.total) bar_->setValue(permille);
    else bar_->setRange(0, 0);  // a size unknown (a pipe): a busy bar
    const QString text = far.total ? QStringLiteral("%1 ... %2 %").arg(doing).arg(permille / 10)
                                   : QStringLiteral("%1 ...").arg(doing);
    label_->setText(text);
    if (isHidden()) {
      setGeometry(area_->geometry().adjusted(8, area_->height() / 3, -8, -area_->height() / 3));
      show();
      raise();
    }
    if (note) note(text);
  };
  QTimer ticks;
  ticks.setInterval(kTickMs);
  connect(&ticks, &QTimer::timeout, this, tick);
  const auto showPanel = [&] {
    tick();
    ticks.start();
    emit waiting();
  };
  connect(&task, &BackgroundTask::finished, &loop, end);
  // Undone on every way out, a failed start included: the windows take
  // input again and nothing points at this call's locals.
  struct Restore {
    ScanProgress& panel;
    ~Restore() {
      qApp->removeEventFilter(&panel);
      panel.hide();
      panel.task_ = nullptr;
      panel.stop_ = nullptr;
      panel.drawingWindow_ = nullptr;
      panel.bar_->setRange(0, 1000);
      panel.bar_->reset();
    }
  } restore{*this};
  task.Start();  // throws, touching nothing, when no thread can be had
  qApp->installEventFilter(this);
  if (showAfter_.count() <= 0) showPanel();
  else QTimer::singleShot(showAfter_, &ticks, showPanel);
  if (!over) loop.exec();
}

bool ScanProgress::eventFilter(QObject* watched, QEvent* event) {
  // Widgets hear their input after their window: judge it there, where the
  // widget it is for (Cancel, say) is known.
  if (!task_) return false;
  const QEvent::Type type = event->type();
  // A key that would trigger an action (Ctrl+F, F3, Home, W...) comes as a
  // shortcut to the action, which is no widget: claimed for the focused
  // widget, whose key press is then dropped below, and never delivered.
  if (type == QEvent::Shortcut) return true;
  if (type == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  if (!watched->isWidgetType()) return false;
  if (type == QEvent::Close && (watched == window() || watched == drawingWindow_)) {
    if (stop_) stop_();  // closing either window ends the work; the close goes on
    return false;
  }
  if (!IsUserInput(type)) return false;
  if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    if (stop_) stop_();
    return true;
  }
  // Cancel itself takes its clicks (and Space, should it have the focus).
  if (watched == cancel_) return false;
  return true;
}

}  // namespace dwg
