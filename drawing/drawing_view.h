#pragma once

// The drawing window's picture without the window: the kept drawing of the
// last scan, the view on show, the highlighted element, and the pixels that
// show them. A change of view draws the view again from the kept drawing; a
// change of highlight only draws the highlight over the view's kept pixels.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "drawing/drawing_thread.h"
#include "drawing/scanned_drawing.h"
#include "geometry/view_rect.h"

namespace dwg {

class DrawingView {
 public:
  explicit DrawingView(const PaintBoxPlace& paintBox);
  ~DrawingView();
  DrawingView(const DrawingView&) = delete;
  DrawingView& operator=(const DrawingView&) = delete;

  // Drawings of at least this many elements draw their views behind.
  static constexpr std::size_t kDrawnBehindFrom = 200000;

  // The result of a scan, its whole-sheet picture on show.
  // Returns the drawing shown before, for the caller to let go of.
  std::unique_ptr<ScannedDrawing> Adopt(std::unique_ptr<ScannedDrawing> drawing);
  bool HasDrawing() const { return adopted_; }

  const DrawingModel& Model() const { return drawing_->Model(); }
  // Where views of this drawing may go: around the sheet, and as far as its
  // elements lie.
  ViewReach Reach() const;
  const SheetPlotter& Plotter() const { return drawing_->Plotter(); }
  SheetPlotter& Plotter() { return drawing_->Plotter(); }
  const PaintBoxPlace& PaintBox() const { return paintBox_; }

  // The view on show; nothing for the whole sheet.
  const std::optional<ViewRect>& View() const { return view_; }
  ViewRect CurrentView() const { return view_.value_or(WholeSheet(Model().Sheet())); }
  // Each returns whether the picture must be drawn again.
  bool SetView(const std::optional<ViewRect>& view);
  bool ZoomAbout(double factor, QPointF pixel);  // a point of the paint box
  bool PanByPixels(QPointF pixels);
  // Highlights the element (nothing: none); with `bringIntoView`, pans to it
  // when it lies outside the view.
  bool Highlight(std::optional<std::size_t> element, bool bringIntoView);
  // The highlighted element with room around it (nothing without one).
  bool ZoomToSelection();
  // Every element, those off the sheet too, as far as a view may reach.
  bool FitAllElements();
  const std::optional<std::size_t>& Highlighted() const { return highlighted_; }

  // The element under a point of the paint box, drawn last wins.
  std::optional<std::size_t> ElementAt(QPointF pixel) const;
  // Where an element lies in the paint box's pixels, as drawn now.
  QRectF PixelBox(std::size_t element) const;

  // Brings the pixels up to date: the view drawn again when it changed, the
  // highlight drawn over it.
  void Redraw();
  // The same for a view of a drawing so large that drawing it would keep
  // the window waiting: the last picture, moved and scaled to the new view,
  // is on show at once (with the highlight), and the view is drawn on a
  // thread of its own. `ready` is called on that thread once the picture is
  // there; TakeDrawnBehind then puts it on show. False, having done nothing,
  // where Redraw is the way (a small drawing, the whole sheet, nothing
  // changed). A later change, Redraw, Adopt or Resize stops the drawing
  // behind.
  bool RedrawBehind(std::function<void()> ready);
  // Puts the picture drawn behind on show, highlight and all: false when
  // there is none, or it is of a view no longer on show.
  bool TakeDrawnBehind();
  // A view is being drawn behind: the picture on show is its preview.
  bool DrawingBehind() const { return behind_ != nullptr; }
  // Stops the drawing behind, waiting for its thread: before what it draws
  // from goes, and before whoever `ready` would call.
  void StopDrawingBehind();
  // For tests: runs on the drawing thread before each view drawn behind is
  // drawn, so that a test can hold it there (a latch) and see the preview
  // while the picture surely is not yet there. Empty (the default): nothing.
  void SetBehindHook(std::function<void()> hook) { behindHook_ = std::move(hook); }
  // The paint box at another size (the window filled): the views are drawn
  // afresh at that size; back at the first size, the scan's picture returns.
  void Resize(const PaintBoxPlace& paintBox);

  // What the paint box shows.
  const QImage& Picture() { return drawing_->Plotter().Surface().Image(); }
  // The surface lets go of its pen, brush and font; the picture stays.
  void ReleaseSurface() { drawing_->Plotter().Surface().Release(); }

 private:
  void MarkIfSmall(std::size_t element);
  // `framed` (the frame and axes of `to`, drawn on the plotter) with the
  // picture of `from` inside the frame, moved and scaled to show `to`: the
  // frame's pixels of the view base_ shows, in the frame `fromFrame` it had.
  QImage Preview(const QImage& framed, const PlotFrame& fromFrame, const ViewRect& from, const ViewRect& to) const;
  void DrawHighlight();

  PaintBoxPlace paintBox_;      ///< the size drawn at now
  PaintBoxPlace scannedBox_;    ///< the size the scan drew at
  QImage scanned_;              ///< the scan's own picture of the whole sheet
  std::unique_ptr<ScannedDrawing> drawing_;
  bool adopted_ = false;
  std::optional<ViewRect> view_;
  std::optional<std::size_t> highlighted_;
  std::optional<std::size_t> drawnHighlight_;  ///< on the pixels now
  QImage whole_;     ///< the scan's own picture of the whole sheet
  QImage base_;      ///< the view on show, without a highlight
  ViewRect baseView_{};  ///< what base_ shows
  bool viewStale_ = false;
  bool highlightStale_ = false;
  // The view being drawn behind, and its picture once drawn.
  struct Behind {
    std::atomic<bool> cancel{false};
    std::optional<ViewRect> view;
    std::mutex mutex;
    QImage picture;       ///< guarded by mutex, as are failed and done
    bool failed = false;  ///< no picture: memory ran out
    bool done = false;
  };
  std::shared_ptr<Behind> behind_;
  std::function<void()> behindHook_;
  DrawingThread drawer_;  ///< last, so that it stops first
};

}  // namespace dwg
