#pragma once

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

#include "windows/background_task.h"

namespace dwg {

// While a drawing loads (or other long work runs beside the windows): a panel
// over the record log saying what is being done (the file's name), how far it
// has got, and Cancel (Esc in either window does the same, and so does
// closing either window).
// The windows keep painting; a click, key, wheel or drop meant for them
// meanwhile is dropped, never kept to act later on whatever is then under it.
// Nothing waits here: Begin starts the work and returns, and over() says
// when it is done with.
class ScanProgress : public QFrame {
  Q_OBJECT
 public:
  // Lies over `area` (the record log) of `parent`.
  ScanProgress(QWidget* parent, QWidget* area);

  // Starts `task` under the panel, saying `doing` ("Reading NAME") and how
  // far; `note` shows the same progress elsewhere (the drawing window's
  // status line). Until the task has finished or is cancelled, the input
  // of this window and of `drawingWindow` is dropped but Cancel's. Throws,
  // having started nothing and changed nothing, when the task cannot start.
  void Begin(BackgroundTask& task, const QString& doing, QWidget* drawingWindow,
             std::function<void(const QString&)> note);
  // A task is running under the panel, or over() is yet to be said: the
  // windows take no input but Cancel's.
  bool Waiting() const { return task_ != nullptr || !guarded_.empty(); }

  QPushButton* CancelButton() const { return cancel_; }
  // How long work runs before the panel shows (200 ms: quicker work shows
  // none). At 0 the panel shows, and waiting() is said, as soon as the work
  // has started, before the windows hear anything: tests act there while
  // the work is surely not over.
  void SetShowAfter(std::chrono::milliseconds delay) { showAfter_ = delay; }

 signals:
  // The panel is up and the task running: for tests that act meanwhile.
  void waiting();
  // The task finished or was cancelled (a cancelled task is not waited
  // for: a read that hangs is left behind). Said once for each Begin,
  // always after Begin has returned, once the windows take input again.
  void over();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowPanel();
  void Tick();
  void Stop();  // cancels the task and ends the wait
  void End();
  // The two windows, their widgets and their actions, watched for input
  // (and no longer).
  void Guard();
  void Unguard();

  QWidget* area_;
  QLabel* label_;
  QProgressBar* bar_;
  QPushButton* cancel_;
  QTimer* ticks_;
  QTimer* showLater_;
  BackgroundTask* task_ = nullptr;
  QMetaObject::Connection taskFinished_;
  QWidget* drawingWindow_ = nullptr;
  QString doing_;
  std::function<void(const QString&)> note_;
  std::vector<QPointer<QObject>> guarded_;
  std::chrono::milliseconds showAfter_{200};
};

}  // namespace dwg
