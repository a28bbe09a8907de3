#pragma once

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <chrono>
#include <functional>

#include "windows/background_task.h"

namespace dwg {

// While a drawing loads (or other long work runs beside the windows): a panel
// over the record log saying what is being done (the file's name), how far it
// has got, and Cancel (Esc in either window does the same).
// The windows keep painting; a click, key, wheel or drop meant for them
// meanwhile is dropped, never kept to act later on whatever is then under it.
class ScanProgress : public QFrame {
  Q_OBJECT
 public:
  // Lies over `area` (the record log) of `parent`.
  ScanProgress(QWidget* parent, QWidget* area);

  // Runs the windows until `task` is over or cancelled, saying `doing`
  // ("Reading NAME") and how far. `note` shows the same progress elsewhere
  // (the drawing window's status line).
  void Wait(BackgroundTask& task, const QString& doing, QWidget* drawingWindow,
            const std::function<void(const QString&)>& note);
  // A wait is running (the windows take no input but Cancel).
  bool Waiting() const { return task_ != nullptr; }

  QPushButton* CancelButton() const { return cancel_; }
  // How long work runs before the panel shows (200 ms: quicker work shows
  // none). At 0 the panel shows, and waiting() is said, as soon as the work
  // has started, before the windows hear anything: tests act there while
  // the work is surely not over.
  void SetShowAfter(std::chrono::milliseconds delay) { showAfter_ = delay; }

 signals:
  // The panel is up and the scan running: for tests that act meanwhile.
  void waiting();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* area_;
  QLabel* label_;
  QProgressBar* bar_;
  QPushButton* cancel_;
  BackgroundTask* task_ = nullptr;
  QWidget* drawingWindow_ = nullptr;
  std::function<void()> stop_;
  std::chrono::milliseconds showAfter_{200};
};

}  // namespace dwg
