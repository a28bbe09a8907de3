#include "windows/paint_box.h"

#include <QPainter>
#include <QPaintEvent>

namespace dwg {

PaintBox::PaintBox(std::function<const QImage&()> picture, QWidget* parent)
    : QWidget(parent), picture_(std::move(picture)) {
  setObjectName(QStringLiteral("PaintBox1"));
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaintBox::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setClipRegion(event->region());
  painter.drawImage(QPointF(0, 0), picture_());  // its own pixel ratio maps it onto the box
}

void PaintBox::mouseDoubleClickEvent(QMouseEvent*) { emit doubleClicked(); }

}  // namespace dwg
