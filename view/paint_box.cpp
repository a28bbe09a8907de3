/*
 * Copies the exposed part of the surface's image to the widget, ending the surface's open painter
 * first, and reports double clicks as a signal.
 */
#include "view/paint_box.h"

#include <QPainter>
#include <QPaintEvent>

namespace dwg {

PaintBox::PaintBox(PlotSurface& surface, QWidget* parent) : QWidget(parent), surface_(surface) {
  setObjectName(QStringLiteral("PaintBox1"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaintBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(event->rect(), surface_.Image(), event->rect());
}

void PaintBox::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(); }

}  // namespace dwg
