#pragma once

#include <QWidget>

#include "view/plot_surface.h"

namespace dwg {

// PaintBox1: shows a surface's pixels. It paints them again on every paint
// event, so the plot survives windows dragged over it and minimising.
class PaintBox : public QWidget {
  Q_OBJECT
 public:
  PaintBox(PlotSurface& surface, QWidget* parent);

 signals:
  void doubleClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  PlotSurface& surface_;
};

}  // namespace dwg
