#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

namespace dwg {

// PaintBox1: shows the drawing window's pixels. It paints them again on every
// paint event, so the plot survives windows dragged over it and minimising.
class PaintBox : public QWidget {
  Q_OBJECT
 public:
  // `picture` gives the pixels to show now (at any device pixel ratio).
  PaintBox(std::function<const QImage&()> picture, QWidget* parent);

 signals:
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  std::function<const QImage&()> picture_;
};

}  // namespace dwg
