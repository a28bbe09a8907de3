/*
 * Keeps a scanned drawing on screen and lets mouse and keyboard move around it. Scan callbacks
 * feed a stored model and a live plotter side by side, so a later zoom, pan or highlight can be
 * drawn from the model without scanning again. Input is turned from pixels into drawing units with
 * the plotter's frame and the current view, ends in SetView or Highlight, and from there asks for
 * one deferred Redraw. ScanStarted has to come before the decoded records, because it clears the
 * view and highlight of the previous drawing.
 */
#include "view/tform2.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>

#include "view/drawing_plot.h"
#include "view/fonts.h"
#include "view/view_mapping.h"

namespace dwg {
namespace {

// A colour the picture never uses otherwise.
const QColor kHighlight(0, 255, 255);
// Pick tolerance on screen; ElementAt converts it to drawing units, so picking feels the same at
// every zoom.
constexpr double kPickPixels = 3;
constexpr double kWheelStep = 1.25;     // per notch
constexpr double kKeyZoom = 1.5;
constexpr double kKeyPanShare = 0.125;  // of the view per arrow key
// Compared with the sum of both distances: a move of (1, 1) counts 2 and is still a click, (2, 1)
// counts 3 and starts a drag.
constexpr int kDragPixels = 3;          // a press that moves less is a click

const char* KindName(ElementKind kind) {
  switch (kind) {
    case ElementKind::Line: return "line";
    case ElementKind::Component: return "component";
    case ElementKind::Text: return "text";
  }
  return "";
}

}  // namespace

// An outer size of 800 x 600 with margins of 8 left, right and bottom and 31 on top gives a client
// area of 784 x 561.
void PlaceWindow(QWidget& window, const WindowPlace& outer) {
  // Frame margins are known once the window system has the window; until
  // then (and on platforms without frames) the client takes the whole size.
  const QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
  window.move(outer.left, outer.top);
  window.resize(outer.width - frame.left() - frame.right(), outer.height - frame.top() - frame.bottom());
}

// The paint box holds on to the plotter's surface, so plotter_ must be initialised before
// paintBox1_. Both child widgets belong to this window, which deletes them.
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
  setFocusPolicy(Qt::StrongFocus);
  paintBox1_->setGeometry(paintBox.left, paintBox.top, paintBox.width, paintBox.height);
  // Without tracking, Qt reports moves only while a button is down, and the cursor's place would
  // not follow a plain hover.
  paintBox1_->setMouseTracking(true);
  paintBox1_->installEventFilter(this);
  statusLine_->setObjectName(QStringLiteral("StatusLine"));
  statusLine_->setContentsMargins(4, 0, 4, 0);
  connect(paintBox1_, &PaintBox::doubleClicked, this, &TForm2::PaintBox1DblClick);
  PlaceWindow(*this, place_);
}

// Clears the view here and in the plotter, so that records are plotted live against the whole
// sheet. Setting scanned_ lets Redraw and ShowCursorPlace work from now on.
void TForm2::ScanStarted(const std::string& fileName) {
  model_.ScanStarted(fileName);
  view_.reset();  // every scan draws the whole sheet
  highlighted_.reset();
  plotter_.SetView(std::nullopt);
  scanned_ = true;
}

// The plotter must know the sheet before its frame is read for the text scale. A sheet 1100 high
// in a frame 550 pixels high gives 2 units per pixel; without a valid frame the scale falls back
// to 1.
void TForm2::SheetDecoded(const SheetSize& sheet) {
  if (!isVisible()) show();
  model_.SheetDecoded(sheet);
  plotter_.SheetDecoded(sheet);
  // A text's cell is 2 x TextHeight pixels at the whole sheet: its size in drawing units.
  const PlotFrame& frame = plotter_.Graph().Frame();
  model_.SetTextScale(frame.Valid() && sheet.y > 0 ? double(sheet.y) / frame.Height() : 1.0);
  paintBox1_->update();  // painted once the scan hands control back
}

// Model and plotter get the same index, which the status line later shows as the record number.
void TForm2::LineDecoded(const LineRecord& record, std::int32_t index) {
  model_.LineDecoded(record, index);
  plotter_.LineDecoded(record, index);
}

void TForm2::ComponentDecoded(const ComponentRecord& record, std::int32_t index) {
  model_.ComponentDecoded(record, index);
  plotter_.ComponentDecoded(record, index);
}

void TForm2::TextDecoded(const TextRecord& record, std::int32_t index) {
  model_.TextDecoded(record, index);
  plotter_.TextDecoded(record, index);
}

// Kept in summary_ as well, so the line can return to it when the cursor leaves the drawing.
// ShowNote does not keep its text: the next cursor update replaces it.
void TForm2::SetStatusText(const QString& text) {
  summary_ = text;
  statusLine_->setText(text);
}

void TForm2::ShowNote(const QString& text) { statusLine_->setText(text); }

// The whole sheet is always stored as an empty view_, even when asked for as an explicit
// rectangle, so there is one form for "not zoomed". A sheet without a positive width and height
// cannot be zoomed and also ends up there.
void TForm2::SetView(const std::optional<ViewRect>& view) {
  const SheetSize& sheet = model_.Sheet();
  view_ = (view && *view != WholeSheet(sheet) && CanZoom(sheet)) ? view : std::nullopt;
  ScheduleRedraw();
}

// The drawing point under the pixel is found with the old view and handed on as the fixed point,
// so it stays under the cursor unless the limits on the view shift it.
void TForm2::ZoomAbout(double factor, QPointF pixel) {
  const ViewMapping mapping(plotter_.Graph().Frame(), CurrentView());
  const DrawingPoint at = mapping.ToDrawing(pixel.x(), pixel.y());
  SetView(ZoomedAbout(CurrentView(), model_.Sheet(), factor, at.x, at.y));
}

void TForm2::PanByPixels(QPointF pixels) {
  const ViewMapping mapping(plotter_.Graph().Frame(), CurrentView());
  SetView(Panned(CurrentView(), model_.Sheet(), pixels.x() * mapping.UnitsPerPixelX(),
                 pixels.y() * mapping.UnitsPerPixelY()));
}

// An index past the model's elements counts as no highlight. Asking again for the same element
// with bringIntoView still goes on, since the user may have panned away from it.
void TForm2::Highlight(std::optional<std::size_t> element, bool bringIntoView) {
  if (element && *element >= model_.Elements().size()) element.reset();
  // Nothing to draw again: the caret moves through the log at every fill.
  if (element == highlighted_ && (!element || !bringIntoView)) return;
  highlighted_ = element;
  if (element && bringIntoView) {
    const DrawingBox box = model_.Box(model_.Elements()[*element]);
    const ViewRect view = CurrentView();
    // A box that overlaps or just touches the view counts as visible, so the view does not jump
    // for it.
    const bool outside = box.right < view.left || box.left > view.right || box.bottom < view.top || box.top > view.bottom;
    if (outside) {
      // Moves by the difference of the two centres: a box from 300 to 340 and a view from 0 to 200
      // give 220, which takes the view's centre from 100 to 320. SetView schedules the redraw,
      // hence the return.
      SetView(Panned(view, model_.Sheet(), (box.left + box.right - view.left - view.right) / 2,
                     (box.top + box.bottom - view.top - view.bottom) / 2));
      return;
    }
  }
  ScheduleRedraw();
}

std::optional<std::size_t> TForm2::ElementAt(QPointF pixel) const {
  const ViewMapping mapping(plotter_.Graph().Frame(), CurrentView());
  if (!mapping.InFrame(pixel.x(), pixel.y())) return std::nullopt;
  const DrawingPoint at = mapping.ToDrawing(pixel.x(), pixel.y());
  // The coarser axis sets the tolerance: at 2 units per pixel across and 1.5 down, hits count
  // within 6 units.
  return model_.HitTest(at.x, at.y, kPickPixels * std::max(mapping.UnitsPerPixelX(), mapping.UnitsPerPixelY()));
}

void TForm2::ScheduleRedraw() {
  // Wheel and drag send many events per frame: one redraw for all of them.
  if (redrawPending_) return;
  redrawPending_ = true;
  // Runs when control returns to the event loop. The flag is tested again because a direct Redraw
  // in between has already done the work; with this as context, the timer dies with the window.
  QTimer::singleShot(0, this, [this] {
    if (redrawPending_) Redraw();
  });
}

void TForm2::Redraw() {
  // Cleared before the early return, or a request made before the first scan would block all later
  // ones.
  redrawPending_ = false;
  if (!scanned_) return;
  PlotDrawing(model_, view_, plotter_, highlighted_, kHighlight);
  paintBox1_->update();
  // A zoom, a pan or Home moves the drawing under a cursor that stays put:
  // the place and zoom it shows change all the same.
  if (cursorAt_) ShowCursorPlace(*cursorAt_);
}

// Outside the frame, or before a scan, the summary comes back. PADS values are units times 50 with
// y counted from the bottom: on a sheet 1100 high, x 10, y 100 shows 500, 50000.
void TForm2::ShowCursorPlace(QPointF pixel) {
  const ViewMapping mapping(plotter_.Graph().Frame(), CurrentView());
  if (!scanned_ || !mapping.InFrame(pixel.x(), pixel.y())) {
    statusLine_->setText(summary_);
    return;
  }
  const DrawingPoint at = mapping.ToDrawing(pixel.x(), pixel.y());
  const long x = std::lround(at.x), y = std::lround(at.y);
  QString text = QStringLiteral("x %1, y %2   PADS %3, %4   zoom %5")
                     .arg(x)
                     .arg(y)
                     .arg(x * 50)
                     .arg((model_.Sheet().y - y) * 50)
                     .arg(plotter_.ZoomFactor(), 0, 'f', 2);
  if (const auto element = ElementAt(pixel)) {
    const DrawnElement& e = model_.Elements()[*element];
    text += QStringLiteral("   %1 record %2").arg(QLatin1String(KindName(e.kind))).arg(e.recordIndex);
  }
  statusLine_->setText(text);
}

// Only the wheel is consumed. The other events return false, so the paint box still handles them
// itself, double clicks included.
bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (watched != paintBox1_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      // Qt reports 120 per standard notch. Fine wheels send fractions, which the power handles:
      // two notches zoom by 1.5625, half a notch by about 1.118.
      const double notches = wheel->angleDelta().y() / 120.0;
      cursorAt_ = wheel->position();
      if (notches != 0) ZoomAbout(std::pow(kWheelStep, notches), wheel->position());
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      pressedAt_ = mouse->position();
      // A drag is measured from this view and the press point, not from the last move, so rounding
      // and clamping do not add up along the way.
      viewAtPress_ = CurrentView();
      dragging_ = false;
      return false;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (pressedAt_ && (mouse->buttons() & Qt::LeftButton)) {
        const QPointF moved = mouse->position() - *pressedAt_;
        // Once begun, a drag stays one even if the cursor comes back to its start, so its release
        // does not pick an element.
        if (dragging_ || moved.manhattanLength() >= kDragPixels) {
          dragging_ = true;
          // The drawing follows the cursor: the view moves against it.
          const ViewMapping mapping(plotter_.Graph().Frame(), viewAtPress_);
          SetView(Panned(viewAtPress_, model_.Sheet(), -moved.x() * mapping.UnitsPerPixelX(),
                         -moved.y() * mapping.UnitsPerPixelY()));
        }
      }
      cursorAt_ = mouse->position();
      ShowCursorPlace(mouse->position());
      return false;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && pressedAt_ && !dragging_) {
        const auto element = ElementAt(mouse->position());
        // A click on empty space clears the highlight but emits no signal.
        Highlight(element, false);
        if (element) emit elementPicked(*element);
      }
      pressedAt_.reset();
      dragging_ = false;
      return false;
    }
    case QEvent::Leave:
      // Forgotten so that a later redraw leaves the summary in place.
      cursorAt_.reset();
      statusLine_->setText(summary_);
      return false;
    default:
      return false;
  }
}

// Zoom keys hold the frame's centre, or the paint box's centre while there is no valid frame.
// Arrows move the view, not the drawing, by an eighth of the frame: 100 pixels in a frame 800
// wide, whatever the zoom.
void TForm2::keyPressEvent(QKeyEvent* event) {
  const QPointF centre(paintBox1_->width() / 2.0, paintBox1_->height() / 2.0);
  const PlotFrame& frame = plotter_.Graph().Frame();
  const QPointF frameCentre((frame.left + frame.right) / 2.0, (frame.top + frame.bottom) / 2.0);
  const double stepX = frame.Width() * kKeyPanShare, stepY = frame.Height() * kKeyPanShare;
  switch (event->key()) {
    case Qt::Key_Plus: case Qt::Key_Equal: ZoomAbout(kKeyZoom, frame.Valid() ? frameCentre : centre); break;
    case Qt::Key_Minus: ZoomAbout(1 / kKeyZoom, frame.Valid() ? frameCentre : centre); break;
    case Qt::Key_Left: PanByPixels({-stepX, 0}); break;
    case Qt::Key_Right: PanByPixels({stepX, 0}); break;
    case Qt::Key_Up: PanByPixels({0, -stepY}); break;
    case Qt::Key_Down: PanByPixels({0, stepY}); break;
    case Qt::Key_Home: SetView(std::nullopt); break;
    // Lets Qt pass keys not used here on to the parent.
    default: QWidget::keyPressEvent(event);
  }
}

void TForm2::PaintBox1DblClick() {
  // The surface lets go of its pen, brush and font; the picture stays.
  plotter_.Surface().Release();
}

void TForm2::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int lineHeight = statusLine_->sizeHint().height();
  statusLine_->setGeometry(0, height() - lineHeight, width(), lineHeight);
}

void TForm2::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Placed again at the first show, when the frame margins may be known. Later shows leave the
  // window where the user put it.
  if (!placed_) {
    placed_ = true;
    PlaceWindow(*this, place_);
  }
}

}  // namespace dwg
