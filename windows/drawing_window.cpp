/*
 * Turns wheel, mouse and key input on the paint box into changes of the view held by view_, and
 * tells in the status line what lies under the cursor. The view commands pass their result to
 * Changed(), which queues a single Redraw() for the event loop; Redraw() then paints at once or
 * has the picture drawn behind and repaints when that is ready. A new scan is made for the present
 * box by NewDrawing() and comes in through Adopt(), which also shows the window. The cursor place
 * is kept between events so that a redraw can refresh the text without a mouse move.
 */
#include "windows/drawing_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <cmath>

#include "plotting/fonts.h"
#include "geometry/view_mapping.h"

namespace dwg {
namespace {

constexpr double kWheelStep = 1.25;     // per notch
constexpr double kKeyZoom = 1.5;
constexpr double kKeyPanShare = 0.125;  // of the view per arrow key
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

WindowPlace FitOnScreen(const WindowPlace& outer, const QRect& available) {
  if (available.isEmpty()) return outer;
  WindowPlace fitted = outer;
  // As far right and down as it may go and stay whole, never past the
  // screen's left or top edge (its title bar stays in reach).
  const auto fit = [](int at, int size, int first, int extent) {
    // The far edge is limited first and the near edge last, so the near one wins when the window
    // is larger than the screen. On a screen from 0 to 1920, a window 800 wide wanted at 1500 goes
    // to 1120; one 2000 wide gives -80 and ends at 0.
    return std::max(first, std::min(at, first + extent - size));
  };
  fitted.left = fit(outer.left, outer.width, available.left(), available.width());
  fitted.top = fit(outer.top, outer.height, available.top(), available.height());
  return fitted;
}

void PlaceWindow(QWidget& window, const WindowPlace& wanted) {
  // Frame margins are known once the window system has the window; until
  // then (and on platforms without frames) the client takes the whole size.
  const QMargins frame = window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
  // The build's place where it fits on the screen; moved onto it where not
  // (a small screen, a large scale factor), keeping its size.
  const QScreen* screen = QGuiApplication::screenAt(QPoint(wanted.left, wanted.top));
  // A corner that lies on no screen falls back to the window's own screen, then to the primary
  // one. With no screen at all the wanted place is used unchanged.
  if (!screen) screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  const WindowPlace outer = screen ? FitOnScreen(wanted, screen->availableGeometry()) : wanted;
  window.move(outer.left, outer.top);
  // Qt's move() counts the frame of a top-level window but resize() does not, so the margins come
  // off the size only.
  window.resize(outer.width - frame.left() - frame.right(), outer.height - frame.top() - frame.bottom());
}

TForm2::TForm2(const WindowPlace& place, const PaintBoxPlace& paintBox)
    : place_(place),
      view_(paintBox),
      statusLine_(new QLabel(this)),
      paintBox1_(new PaintBox([this]() -> const QImage& { return view_.Picture(); }, this)),
      fixedBox_(paintBox) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Drawing Graphics"));
  setFont(FormFont());
  setPalette(QPalette(palette().color(QPalette::Button)));
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  paintBox1_->setGeometry(paintBox.left, paintBox.top, paintBox.width, paintBox.height);
  // Without tracking, moves would arrive only while a button is held, and the cursor place would
  // stand still.
  paintBox1_->setMouseTracking(true);
  paintBox1_->installEventFilter(this);
  statusLine_->setObjectName(QStringLiteral("StatusLine"));
  statusLine_->setContentsMargins(4, 0, 4, 0);
  connect(paintBox1_, &PaintBox::doubleClicked, this, &TForm2::PaintBox1DblClick);
  const auto command = [this](const char* text, const QKeySequence& key, void (TForm2::*slot)()) {
    auto* action = new QAction(QString::fromLatin1(text), this);
    action->setShortcut(key);
    // Single letters serve as shortcuts, so they must act only while this window or a child of it
    // has the focus.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, slot);
    addAction(action);
    viewActions_.append(action);
  };
  command("Whole sheet", QKeySequence(Qt::Key_Home), &TForm2::WholeSheet);
  command("Zoom in", QKeySequence(Qt::Key_Plus), &TForm2::ZoomIn);
  command("Zoom out", QKeySequence(Qt::Key_Minus), &TForm2::ZoomOut);
  command("Fit all elements", QKeySequence(Qt::Key_F), &TForm2::FitAllElements);
  command("Zoom to selection", QKeySequence(Qt::Key_Z), &TForm2::ZoomToSelection);
  fillAction_ = new QAction(QStringLiteral("Fill window"), this);
  fillAction_->setShortcut(QKeySequence(Qt::Key_W));
  fillAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  fillAction_->setCheckable(true);
  // Connected to triggered, not toggled: setChecked() does not emit it, so a call to
  // SetFillWindow() from code does not announce a change the user never made.
  connect(fillAction_, &QAction::triggered, this, [this](bool fill) {
    SetFillWindow(fill);
    emit fillWindowChanged(fill);
  });
  addAction(fillAction_);
  viewActions_.append(fillAction_);
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  addAction(separator);
  PlaceWindow(*this, place_);
}

void TForm2::WholeSheet() { SetView(std::nullopt); }

void TForm2::SetFillWindow(bool fill) {
  fillAction_->setChecked(fill);
  FitPaintBox();
}

void TForm2::FitPaintBox() {
  PaintBoxPlace box = fixedBox_;
  if (FillWindow()) {
    // Under the status line's room: the box takes the rest of the window.
    const int statusHeight = statusLine_->sizeHint().height();
    // Keeps the box usable when the window is tiny: a window 300 wide with the box at 250 leaves
    // 50, which becomes 64.
    box.width = std::max(64, width() - box.left);
    box.height = std::max(64, height() - box.top - statusHeight);
  }
  // While the box fills the window every resize event comes here; an unchanged box must not cost a
  // resized surface and a redraw.
  if (box == view_.PaintBox()) return;
  paintBox1_->setGeometry(box.left, box.top, box.width, box.height);
  view_.Resize(box);
  Changed(true);
}

void TForm2::ZoomIn() { ZoomAbout(kKeyZoom, FrameCentre()); }

void TForm2::ZoomOut() { ZoomAbout(1 / kKeyZoom, FrameCentre()); }

void TForm2::ZoomToSelection() {
  if (!Highlighted()) {
    ShowNote(QStringLiteral("Nothing selected: click an element first"));
    return;
  }
  Changed(view_.ZoomToSelection());
}

void TForm2::FitAllElements() { Changed(view_.FitAllElements()); }

// The middle of the plot frame, not of the paint box, since the margins around the frame differ.
// Until there is a valid frame the middle of the box stands in.
QPointF TForm2::FrameCentre() const {
  const PlotFrame& frame = view_.Plotter().Graph().Frame();
  if (!frame.Valid()) return {paintBox1_->width() / 2.0, paintBox1_->height() / 2.0};
  return {(frame.left + frame.right) / 2.0, (frame.top + frame.bottom) / 2.0};
}

std::unique_ptr<ScannedDrawing> TForm2::NewDrawing() const {
  return std::make_unique<ScannedDrawing>(view_.PaintBox(), devicePixelRatioF());
}

// Hands back the drawing shown before, so that the caller decides where and when it is freed.
std::unique_ptr<ScannedDrawing> TForm2::Adopt(std::unique_ptr<ScannedDrawing> drawing) {
  // Asked before the move below, which leaves `drawing` empty.
  const bool hasSheet = drawing->HasSheet();
  std::unique_ptr<ScannedDrawing> before = view_.Adopt(std::move(drawing));
  // Lets Changed(true) below queue a redraw of its own. If an older timer is still queued it does
  // that redraw, and the later one finds the flag cleared and does nothing.
  redrawPending_ = false;
  if (hasSheet && !isVisible()) show();
  paintBox1_->update();
  Changed(true);  // drawn again should the window have changed size meanwhile
  return before;
}

void TForm2::SetStatusText(const QString& text) {
  // Kept apart from the label: notes and cursor places overwrite only the label, and ShowSummary()
  // brings this text back.
  summary_ = text;
  statusLine_->setText(text);
}

void TForm2::ShowNote(const QString& text) { statusLine_->setText(text); }

void TForm2::ShowSummary() { statusLine_->setText(summary_); }

void TForm2::SetView(const std::optional<ViewRect>& view) { Changed(view_.SetView(view)); }

void TForm2::ZoomAbout(double factor, QPointF pixel) { Changed(view_.ZoomAbout(factor, pixel)); }

void TForm2::PanByPixels(QPointF pixels) { Changed(view_.PanByPixels(pixels)); }

void TForm2::Highlight(std::optional<std::size_t> element, bool bringIntoView) {
  Changed(view_.Highlight(element, bringIntoView));
}

void TForm2::Changed(bool redraw) {
  // Wheel and drag send many events per frame: one redraw for all of them.
  if (!redraw || redrawPending_) return;
  redrawPending_ = true;
  QTimer::singleShot(0, this, [this] {
    if (redrawPending_) Redraw();
  });
}

TForm2::~TForm2() {
  view_.StopDrawingBehind();  // nothing may call back into a window that is going
}

void TForm2::Redraw() {
  redrawPending_ = false;
  if (!view_.HasDrawing()) return;
  // A large drawing's view: the last picture moved to it at once, the exact
  // one painted once drawn behind (map viewers do the same).
  const bool behind = view_.RedrawBehind([this] {
    // Queued, so that the finished picture is taken and the box repainted on the window's thread,
    // whichever thread calls back.
    QMetaObject::invokeMethod(
        this, [this] {
          if (view_.TakeDrawnBehind()) paintBox1_->update();
        },
        Qt::QueuedConnection);
  });
  if (!behind) view_.Redraw();
  paintBox1_->update();
  // A zoom, a pan or Home moves the drawing under a cursor that stays put:
  // the place and zoom it shows change all the same.
  if (cursorAt_) ShowCursorPlace(*cursorAt_);
}

void TForm2::ShowCursorPlace(QPointF pixel) {
  const ViewMapping mapping(view_.Plotter().Graph().Frame(), view_.CurrentView());
  if (!view_.HasDrawing() || !mapping.InFrame(pixel.x(), pixel.y())) {
    ShowSummary();
    return;
  }
  const DrawingPoint at = mapping.ToDrawing(pixel.x(), pixel.y());
  const long x = std::lround(at.x), y = std::lround(at.y);
  // The PADS pair is 50 times the rounded drawing point, with y counted from the opposite edge of
  // the sheet. On a sheet 800 high, the point 100, 200 reads 5000, 30000.
  QString text = QStringLiteral("x %1, y %2   PADS %3, %4   zoom %5")
                     .arg(x)
                     .arg(y)
                     .arg(x * 50)
                     .arg((Model().Sheet().y - y) * 50)
                     .arg(view_.Plotter().ZoomFactor(), 0, 'f', 2);
  if (const auto element = ElementAt(pixel)) {
    const DecodedElement& e = Model().Elements()[*element];
    text += QStringLiteral("   %1 record %2").arg(QLatin1String(KindName(e.kind))).arg(e.recordIndex);
  }
  statusLine_->setText(text);
}

// Sees the paint box's events before the box does. Only the wheel is consumed; the rest return
// false and still reach the box, which its double click depends on.
bool TForm2::eventFilter(QObject* watched, QEvent* event) {
  if (watched != paintBox1_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      // Qt reports 120 per wheel notch, and finer devices send fractions. A delta of -120 zooms by
      // 0.8, and 60 by about 1.12; a purely sideways scroll gives 0 and leaves the zoom alone.
      const double notches = wheel->angleDelta().y() / 120.0;
      cursorAt_ = wheel->position();
      if (notches != 0) ZoomAbout(std::pow(kWheelStep, notches), wheel->position());
      return true;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      pressedAt_ = mouse->position();
      // The starting view for the whole drag: each move is worked out from here with the full
      // distance since the press, so steps do not add up on one another.
      viewAtPress_ = view_.CurrentView();
      dragging_ = false;
      return false;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (pressedAt_ && (mouse->buttons() & Qt::LeftButton)) {
        const QPointF moved = mouse->position() - *pressedAt_;
        // The distance is the sum of both axes: 2 across and 1 down starts a drag, 2 across alone
        // does not. Once started, it stays a drag even when the cursor returns to where it was
        // pressed.
        if (dragging_ || moved.manhattanLength() >= kDragPixels) {
          dragging_ = true;
          // The drawing follows the cursor: the view moves against it.
          const ViewMapping mapping(view_.Plotter().Graph().Frame(), viewAtPress_);
          SetView(Panned(viewAtPress_, view_.Reach(), -moved.x() * mapping.UnitsPerPixelX(),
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
        // A click on empty ground passes no element on and emits nothing. The element is already
        // under the cursor, so the view need not move.
        Highlight(element, false);
        if (element) emit elementPicked(*element);
      }
      pressedAt_.reset();
      dragging_ = false;
      return false;
    }
    case QEvent::Leave:
      // Forgotten, or the next redraw would write the old cursor place over the summary.
      cursorAt_.reset();
      ShowSummary();
      return false;
    default:
      return false;
  }
}

void TForm2::keyPressEvent(QKeyEvent* event) {
  const PlotFrame& frame = view_.Plotter().Graph().Frame();
  // Steps are in pixels of the frame, so a press moves an eighth of what is visible at whatever
  // zoom: 100 pixels in a frame 800 wide.
  const double stepX = frame.Width() * kKeyPanShare, stepY = frame.Height() * kKeyPanShare;
  switch (event->key()) {
    case Qt::Key_Plus: case Qt::Key_Equal: ZoomIn(); break;
    case Qt::Key_Minus: ZoomOut(); break;
    case Qt::Key_Left: PanByPixels({-stepX, 0}); break;
    case Qt::Key_Right: PanByPixels({stepX, 0}); break;
    case Qt::Key_Up: PanByPixels({0, -stepY}); break;
    case Qt::Key_Down: PanByPixels({0, stepY}); break;
    case Qt::Key_Home: WholeSheet(); break;
    case Qt::Key_F: FitAllElements(); break;
    case Qt::Key_Z: ZoomToSelection(); break;
    // Goes through the action, so that the check mark, the box and fillWindowChanged all follow as
    // from a menu.
    case Qt::Key_W: fillAction_->trigger(); break;
    default: QWidget::keyPressEvent(event);
  }
}

void TForm2::PaintBox1DblClick() {
  view_.ReleaseSurface();
}

void TForm2::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int lineHeight = statusLine_->sizeHint().height();
  statusLine_->setGeometry(0, height() - lineHeight, width(), lineHeight);
  // Comes after the base class and the status line, and only when filling: a fixed box keeps its
  // size whatever the window does.
  if (FillWindow()) FitPaintBox();
}

void TForm2::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The constructor placed the window before it had a handle, hence without frame margins. The
  // first show places it again; later shows leave it where the user put it.
  if (!placed_) {
    placed_ = true;
    PlaceWindow(*this, place_);
  }
}

}  // namespace dwg
