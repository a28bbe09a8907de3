#include "windows/scan_progress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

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
      cancel_(new QPushButton(QStringLiteral("Cancel"), this)), ticks_(new QTimer(this)), showLater_(new QTimer(this)) {
  setObjectName(QStringLiteral("ScanProgress"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  label_->setTextFormat(Qt::PlainText);
  layout->addWidget(label_);
  layout->addWidget(bar_);
  layout->addWidget(cancel_, 0, Qt::AlignRight);
  bar_->setRange(0, 1000);
  ticks_->setInterval(kTickMs);
  connect(ticks_, &QTimer::timeout, this, &ScanProgress::Tick);
  showLater_->setSingleShot(true);
  connect(showLater_, &QTimer::timeout, this, &ScanProgress::ShowPanel);
  connect(cancel_, &QPushButton::clicked, this, &ScanProgress::Stop);
  hide();
}

void ScanProgress::Begin(BackgroundTask& task, const QString& doing, QWidget* drawingWindow,
                         std::function<void(const QString&)> note) {
  if (Waiting()) throw std::logic_error("work is already running under the progress panel");
  task.Start();  // throws, touching nothing, when no thread can be had
  task_ = &task;
  drawingWindow_ = drawingWindow;
  doing_ = doing;
  note_ = std::move(note);
  // Its finished() comes later, through the windows' events: never before
  // this connection.
  taskFinished_ = connect(&task, &BackgroundTask::finished, this, &ScanProgress::End);
  Guard();
  if (showAfter_.count() <= 0) ShowPanel();
  else showLater_->start(showAfter_);
}

void ScanProgress::ShowPanel() {
  if (!task_) return;
  Tick();
  ticks_->start();
  emit waiting();  // a listener may cancel here
}

void ScanProgress::Tick() {
  if (!task_) return;
  const BackgroundTask::Progress far = task_->HowFar();
  const int permille = far.total ? static_cast<int>(std::min<std::uint64_t>(far.done * 1000 / far.total, 1000)) : 0;
  if (far.total) bar_->setValue(permille);
  else bar_->setRange(0, 0);  // a size unknown (a pipe): a busy bar
  const QString text = far.total ? QStringLiteral("%1 ... %2 %").arg(doing_).arg(permille / 10)
                                 : QStringLiteral("%1 ...").arg(doing_);
  label_->setText(text);
  if (isHidden()) {
    setGeometry(area_->geometry().adjusted(8, area_->height() / 3, -8, -area_->height() / 3));
    show();
    raise();
  }
  if (note_) note_(text);
}

void ScanProgress::Stop() {
  if (!task_) return;
  task_->Cancel();
  End();  // a read that hangs is left behind, not waited for
}

void ScanProgress::End() {
  if (!task_) return;  // said already (a cancel, then the task's own finish)
  disconnect(taskFinished_);
  ticks_->stop();
  showLater_->stop();
  hide();
  task_ = nullptr;
  drawingWindow_ = nullptr;
  note_ = nullptr;
  bar_->setRange(0, 1000);
  bar_->reset();
  // Through the event queue: whoever began the work hears of its end after
  // Begin has returned, whether it ended at once or much later. Input that
  // comes before (a click queued as the work ended) is still dropped: no
  // command runs between the work's end and what it leads to.
  QMetaObject::invokeMethod(
      this,
      [this] {
        Unguard();
        emit over();
      },
      Qt::QueuedConnection);
}

void ScanProgress::Guard() {
  const auto watch = [this](QObject* object) {
    if (object == this) return;
    object->installEventFilter(this);
    guarded_.emplace_back(object);
  };
  for (QWidget* window : {window(), drawingWindow_}) {
    if (!window) continue;
    watch(window);
    for (QWidget* widget : window->findChildren<QWidget*>()) watch(widget);
    // A key that triggers an action (Ctrl+F, F3, Home, W...) comes to the
    // action, which is no widget.
    for (QAction* action : window->findChildren<QAction*>()) watch(action);
    for (QAction* action : window->actions()) watch(action);
  }
}

void ScanProgress::Unguard() {
  for (const QPointer<QObject>& object : guarded_) {
    if (object) object->removeEventFilter(this);
  }
  guarded_.clear();
}

bool ScanProgress::eventFilter(QObject* watched, QEvent* event) {
  // Widgets hear their input after their window: judge it there, where the
  // widget it is for (Cancel, say) is known.
  if (guarded_.empty()) return false;
  const QEvent::Type type = event->type();
  // A key that would trigger an action comes as a shortcut to the action:
  // dropped there; one the focused widget is asked about first is claimed
  // for it, and its key press is then dropped below, never delivered.
  if (type == QEvent::Shortcut) return true;
  if (type == QEvent::ShortcutOverride) {
    event->accept();
    return true;
  }
  if (!watched->isWidgetType()) return false;
  if (type == QEvent::Close && (watched == window() || watched == drawingWindow_)) {
    Stop();  // closing either window ends the work; the close goes on
    return false;
  }
  if (!IsUserInput(type)) return false;
  if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    Stop();
    return true;
  }
  // Cancel itself takes its clicks (and Space, should it have the focus).
  if (watched == cancel_) return false;
  return true;
}

}  // namespace dwg
