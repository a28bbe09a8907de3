#pragma once

#include <QAction>
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <memory>
#include <optional>

#include "drawing/drawing_view.h"
#include "drawing/scanned_drawing.h"
#include "geometry/view_rect.h"
#include "windows/paint_box.h"

namespace dwg {

// Where a window whose outer frame wants `outer` goes on a screen whose
// available area is `available`: where it wants, if it fits; else moved (not
// resized) as little as it takes to fit, its top left corner on the screen.
WindowPlace FitOnScreen(const WindowPlace& outer, const QRect& available);
// Places a top-level window so that its outer frame has the given place and
// size, moved onto the screen where it would not fit.
void PlaceWindow(QWidget& window, const WindowPlace& outer);

// The drawing window "Drawing Graphics": the paint box with the plot of the
// last scan. Hidden until the first scan; each scan shows it again. It keeps
// the drawing, so that the user can zoom (wheel about the cursor, + and -
// about the centre), pan (drag, arrow keys), return to the whole sheet (Home)
// and pick an element (click); every scan starts at the whole sheet, whose
// picture is the one the scan drew.
class TForm2 : public QWidget {
  Q_OBJECT
 public:
  TForm2(const WindowPlace& place, const PaintBoxPlace& paintBox);
  ~TForm2() override;
  // The picture on show is a preview: the view's own is being drawn.
  bool ViewPending() const { return view_.DrawingBehind(); }
  // For tests: holds each view drawn behind before it is drawn (see
  // DrawingView::SetBehindHook).
  void SetBehindHook(std::function<void()> hook) { view_.SetBehindHook(std::move(hook)); }

  // Shows the result of a scan (the window too, once the scan got as far as
  // a sheet), at the whole sheet.
  // Returns the drawing shown before.
  std::unique_ptr<ScannedDrawing> Adopt(std::unique_ptr<ScannedDrawing> drawing);
  // A scan made for this window: its picture at this window's pixel ratio.
  std::unique_ptr<ScannedDrawing> NewDrawing() const;

  PaintBox* PaintBox1() const { return paintBox1_; }
  // The paint box's place and size as on show: the build's, or the
  // window's with "Fill window".
  const PaintBoxPlace& ShownBox() const { return view_.PaintBox(); }
  SheetPlotter& Plotter() { return view_.Plotter(); }
  const DrawingModel& Model() const { return view_.Model(); }

  // One line at the foot of the window, under the paint box: the cursor's
  // place while it is over the picture, else what the last scan became.
  // Where the window leaves no room below the paint box, the picture keeps
  // every pixel and the line shows once the window is taller.
  void SetStatusText(const QString& text);
  // A passing word in the status line (a search's outcome, a scan's
  // progress), until the mouse next moves over the picture; the summary
  // stays what it was.
  void ShowNote(const QString& text);
  // The status line shows the summary again, in place of a note.
  void ShowSummary();
  QLabel* StatusLine() const { return statusLine_; }

  // The view on show; nothing for the whole sheet.
  const std::optional<ViewRect>& View() const { return view_.View(); }
  void SetView(const std::optional<ViewRect>& view);
  void ZoomAbout(double factor, QPointF pixel);  // a point of the paint box
  void PanByPixels(QPointF pixels);

  // Draws the element in the highlight colour (nothing: none); with
  // `bringIntoView`, pans to it when it lies outside the view.
  void Highlight(std::optional<std::size_t> element, bool bringIntoView);
  const std::optional<std::size_t>& Highlighted() const { return view_.Highlighted(); }
  // The element within 3 pixels of a point of the paint box, drawn last wins.
  std::optional<std::size_t> ElementAt(QPointF pixel) const { return view_.ElementAt(pixel); }
  // Draws the view again now (the window does it once per event loop turn).
  void Redraw();

  // The view commands, with their keys, first in the context menu.
  void WholeSheet();
  void ZoomIn();
  void ZoomOut();
  void ZoomToSelection();
  void FitAllElements();
  // "Fill window": the paint box follows the window's size (the picture is
  // drawn for it), else it keeps the build's fixed size in the corner.
  void SetFillWindow(bool fill);
  bool FillWindow() const { return fillAction_->isChecked(); }
  const QList<QAction*>& ViewActions() const { return viewActions_; }

 signals:
  // The user clicked an element (an index into Model().Elements()).
  void elementPicked(qulonglong element);
  // The user turned "Fill window" on or off (to remember it).
  void fillWindowChanged(bool fill);

 public slots:
  void PaintBox1DblClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;  // the paint box's mouse

 private:
  // After a change of view or highlight: drawn once per event loop turn.
  void Changed(bool redraw);
  void ShowCursorPlace(QPointF pixel);
  QPointF FrameCentre() const;
  void FitPaintBox();

  WindowPlace place_;
  DrawingView view_;
  QLabel* statusLine_;  ///< made before the paint box, so that the paint box lies above it
  PaintBox* paintBox1_;
  bool placed_ = false;
  QString summary_;
  bool redrawPending_ = false;
  std::optional<QPointF> pressedAt_;  ///< left button down here
  std::optional<QPointF> cursorAt_;   ///< the mouse over the paint box, for the status line after a view change
  ViewRect viewAtPress_;
  bool dragging_ = false;
  QList<QAction*> viewActions_;
  QAction* fillAction_ = nullptr;
  PaintBoxPlace fixedBox_;  ///< the build's paint box
};

}  // namespace dwg
