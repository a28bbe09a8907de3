#pragma once

#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <functional>

#include "windows/drawing_load.h"

namespace dwg {

// While a drawing loads: a panel over the record log with the file's name,
// how far the scan has got, and Cancel (Esc in either window does the same).
// The windows keep painting; a click, key, wheel or drop meant for them
// meanwhile is dropped, never kept to act later on whatever is then under it.
class ScanProgress : public QFrame {
  Q_OBJECT
 public:
  // Lies over `area` (the record log) of `parent`.
  ScanProgress(QWidget* parent, QWidget* area);

  // Runs the windows until `load` is over or cancelled. `note` shows the
  // same progress elsewhere (the drawing window's status line).
  void Wait(DrawingLoad& load, const QString& name, QWidget* drawingWindow,
            const std::function<void(const QString&)>& note);

  QPushButton* CancelButton() const { return cancel_; }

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
  DrawingLoad* load_ = nullptr;
  QWidget* drawingWindow_ = nullptr;
  std::function<void()> stop_;
};

}  // namespace dwg
