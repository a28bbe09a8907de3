#include "view/tform2.h"

#include <QWindow>

#include "view/fonts.h"

namespace dwg {

void PlaceWindow(QWidget& window, const WindowPlace& outer) {
  // Frame margins are known once the window system has the window; until
  // then (and on platforms without frames) the client takes the whole size.
  const QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
  window.move(outer.left, outer.top);
  window.resize(outer.width - frame.left() - frame.right(), outer.height - frame.top() - frame.bottom());
}

TForm2::TForm2(const WindowPlace& place, const PaintBoxPlace& paintBox)
    : place_(place),
      plotter_(paintBox),
      statusLine_(new QLabel(this)),
      paintBox1_(new PaintBox(plotter_.Surface(), this)) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Drawing Graphics"));
  setFont(FormFont());
  setPalette(QPalette(palette().color(QPalette::Button)));
  setAutoFillBackground(true);
  paintBox1_->setGeometry(paintBox.left, paintBox.top, paintBox.width, paintBox.height);
  statusLine_->setObjectName(QStringLiteral("StatusLine"));
  statusLine_->setContentsMargins(4, 0, 4, 0);
  connect(paintBox1_, &PaintBox::doubleClicked, this, &TForm2::PaintBox1DblClick);
  PlaceWindow(*this, place_);
}

void TForm2::SheetDecoded(const SheetSize& sheet) {
  if (!isVisible()) show();
  plotter_.SheetDecoded(sheet);
  paintBox1_->update();  // painted once the scan hands control back
}

void TForm2::PaintBox1DblClick() {
  // The surface lets go of its pen, brush and font; the picture stays.
  plotter_.Surface().Release();
}

void TForm2::SetStatusText(const QString& text) { statusLine_->setText(text); }

void TForm2::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int lineHeight = statusLine_->sizeHint().height();
  statusLine_->setGeometry(0, height() - lineHeight, width(), lineHeight);
}

void TForm2::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!placed_) {
    placed_ = true;
    PlaceWindow(*this, place_);
  }
}

}  // namespace dwg
