#pragma once

#include <QLabel>
#include <QWidget>

#include "view/paint_box.h"
#include "view/sheet_plotter.h"

namespace dwg {

// Places a top-level window so that its outer frame has the given place and size.
void PlaceWindow(QWidget& window, const WindowPlace& outer);

// The drawing window "Drawing Graphics": the paint box with the plot of the
// last scan. Hidden until the first scan; each scan shows it again.
class TForm2 : public QWidget, public ScanListener {
  Q_OBJECT
 public:
  TForm2(const WindowPlace& place, const PaintBoxPlace& paintBox);

  void SheetDecoded(const SheetSize& sheet) override;
  void LineDecoded(const LineRecord& record, std::int32_t index) override { plotter_.LineDecoded(record, index); }
  void ComponentDecoded(const ComponentRecord& record, std::int32_t index) override {
    plotter_.ComponentDecoded(record, index);
  }
  void TextDecoded(const TextRecord& record, std::int32_t index) override { plotter_.TextDecoded(record, index); }

  PaintBox* PaintBox1() const { return paintBox1_; }
  // One line at the foot of the window, under the paint box: what the last
  // scan became. Where the window leaves no room below the paint box, the
  // picture keeps every pixel and the line shows once the window is taller.
  void SetStatusText(const QString& text);
  QLabel* StatusLine() const { return statusLine_; }
  SheetPlotter& Plotter() { return plotter_; }

 public slots:
  void PaintBox1DblClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  WindowPlace place_;
  SheetPlotter plotter_;
  QLabel* statusLine_;  ///< made before the paint box, so that the paint box lies above it
  PaintBox* paintBox1_;
  bool placed_ = false;
};

}  // namespace dwg
