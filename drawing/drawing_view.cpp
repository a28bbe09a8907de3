#include "drawing/drawing_view.h"

#include <QPainter>
#include <algorithm>
#include <system_error>

#include "plotting/plot_colours.h"

#include "drawing/drawing_plot.h"
#include "geometry/view_mapping.h"

namespace dwg {
namespace {

// A colour the picture never uses otherwise.
const QColor kHighlight(0, 255, 255);
constexpr double kPickPixels = 3;
constexpr int kPick = 3;  // the same, for pixel boxes
constexpr double kMarkPixels = 9;

}  // namespace

DrawingView::DrawingView(const PaintBoxPlace& paintBox)
    : paintBox_(paintBox), scannedBox_(paintBox), drawing_(std::make_unique<ScannedDrawing>(paintBox)) {}

DrawingView::~DrawingView() { StopDrawingBehind(); }

void DrawingView::Resize(const PaintBoxPlace& paintBox) {
  if (paintBox == paintBox_) return;
  StopDrawingBehind();
  paintBox_ = paintBox;
  if (!adopted_) return;
  drawing_->Resize(paintBox);
  whole_ = paintBox == scannedBox_ ? scanned_ : QImage();
  viewStale_ = true;
}

std::unique_ptr<ScannedDrawing> DrawingView::Adopt(std::unique_ptr<ScannedDrawing> drawing) {
  StopDrawingBehind();
  std::swap(drawing_, drawing);
  drawing_->ScanOver();
  adopted_ = true;
  view_.reset();
  highlighted_.reset();
  drawnHighlight_.reset();
  whole_ = drawing_->Plotter().Surface().Image();
  scanned_ = whole_;
  scannedBox_ = drawing_->PaintBox();
  base_ = whole_;
  baseView_ = WholeSheet(Model().Sheet());
  viewStale_ = highlightStale_ = false;
  if (scannedBox_ != paintBox_) {  // the window was resized while the scan ran
    drawing_->Resize(paintBox_);
    whole_ = QImage();
    viewStale_ = true;
  }
  return drawing;
}

bool DrawingView::SetView(const std::optional<ViewRect>& view) {
  const SheetSize& sheet = Model().Sheet();
  const std::optional<ViewRect> shown = (view && *view != WholeSheet(sheet) && CanZoom(sheet)) ? view : std::nullopt;
  if (shown == view_ && !viewStale_) return false;
  view_ = shown;
  viewStale_ = true;
  return true;
}

ViewReach DrawingView::Reach() const {
  const std::optional<DrawingBox> extent = Model().Extent();
  if (!extent) return ReachOf(Model().Sheet());
  return ReachOf(Model().Sheet(), ViewRect{extent->left, extent->top, extent->right, extent->bottom});
}

bool DrawingView::ZoomAbout(double factor, QPointF pixel) {
  const ViewMapping mapping(Plotter().Graph().Frame(), CurrentView());
  const DrawingPoint at = mapping.ToDrawing(pixel.x(), pixel.y());
  return SetView(ZoomedAbout(CurrentView(), Reach(), factor, at.x, at.y));
}

bool DrawingView::PanByPixels(QPointF pixels) {
  const ViewMapping mapping(Plotter().Graph().Frame(), CurrentView());
  return SetView(Panned(CurrentView(), Reach(), pixels.x() * mapping.UnitsPerPixelX(),
                        pixels.y() * mapping.UnitsPerPixelY()));
}

bool DrawingView::Highlight(std::optional<std::size_t> element, bool bringIntoView) {
  if (element && *element >= Model().Elements().size()) element.reset();
  // Nothing to draw again: the caret moves through the log at every fill.
  if (element == highlighted_ && (!element || !bringIntoView)) return false;
  highlighted_ = element;
  highlightStale_ = true;
  if (element && bringIntoView) {
    const DrawingBox box = Model().Box(Model().Elements()[*element]);
    const ViewRect view = CurrentView();
    const bool outside = box.right < view.left || box.left > view.right || box.bottom < view.top || box.top > view.bottom;
    if (outside) {
      SetView(Panned(view, Reach(), (box.left + box.right - view.left - view.right) / 2,
                     (box.top + box.bottom - view.top - view.bottom) / 2));
    }
  }
  return true;
}

bool DrawingView::ZoomToSelection() {
  if (!highlighted_) return false;
  const DrawingBox box = Model().Box(Model().Elements()[*highlighted_]);
  return SetView(ViewAround({box.left, box.top, box.right, box.bottom}, Reach(), 0.5));
}

bool DrawingView::FitAllElements() {
  const std::optional<DrawingBox> extent = Model().Extent();
  if (!extent) return SetView(std::nullopt);
  return SetView(ViewAround({extent->left, extent->top, extent->right, extent->bottom}, Reach(), 0.05));
}

QRectF DrawingView::PixelBox(std::size_t element) const {
  const DecodedElement& e = Model().Elements()[element];
  if (e.kind == ElementKind::Text) return drawing_->Plotter().TextBox(e.x, e.y, e.a, Model().Text(e));
  const DrawingBox box = Model().Box(e);
  const ViewMapping mapping(Plotter().Graph().Frame(), CurrentView());
  const PixelPosition a = mapping.ToPixel(box.left, box.top), b = mapping.ToPixel(box.right, box.bottom);
  return QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)).normalized();
}

std::optional<std::size_t> DrawingView::ElementAt(QPointF pixel) const {
  const ViewMapping mapping(Plotter().Graph().Frame(), CurrentView());
  if (!mapping.InFrame(pixel.x(), pixel.y())) return std::nullopt;
  const DrawingPoint at = mapping.ToDrawing(pixel.x(), pixel.y());
  // A text is picked where it is drawn: its box in the plotter's own font.
  SheetPlotter& plotter = drawing_->Plotter();
  const auto onText = [&](std::size_t i) {
    const DecodedElement& e = Model().Elements()[i];
    const QRect box = plotter.TextBox(e.x, e.y, e.a, Model().Text(e)).adjusted(-kPick, -kPick, kPick, kPick);
    return box.contains(QPointF(pixel).toPoint());
  };
  return Model().HitTest(at.x, at.y, kPickPixels * std::max(mapping.UnitsPerPixelX(), mapping.UnitsPerPixelY()), onText);
}

void DrawingView::MarkIfSmall(std::size_t element) {
  // An element of a few pixels would hide its highlight: a box of at least
  // kMarkPixels a side around it shows where it is.
  const QRectF box = PixelBox(element);
  if (box.width() >= kMarkPixels && box.height() >= kMarkPixels) return;
  const double w = std::max(box.width(), kMarkPixels), h = std::max(box.height(), kMarkPixels);
  const QRectF mark(box.center().x() - w / 2, box.center().y() - h / 2, w, h);
  const PlotFrame& frame = Plotter().Graph().Frame();
  QPainter& painter = drawing_->Plotter().Surface().Painter();
  painter.save();
  painter.setClipRect(QRect(frame.left + 1, frame.top, frame.right - frame.left, frame.bottom - frame.top));
  painter.setPen(QPen(kHighlight, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(mark.toRect());
  painter.restore();
}

void DrawingView::Redraw() {
  if (!adopted_) return;
  SheetPlotter& plotter = drawing_->Plotter();
  PlotSurface& surface = plotter.Surface();
  if (viewStale_) {
    StopDrawingBehind();  // a view no longer wanted
    if (view_) {
      PlotDrawing(Model(), view_, plotter);
      base_ = surface.Image();
    } else {
      // The whole sheet is the scan's own picture: set up its mapping, then
      // put back its pixels rather than draw every record again.
      if (whole_.isNull()) {  // at another size than the scan's: drawn once, then kept
        PlotDrawing(Model(), std::nullopt, plotter);
        whole_ = surface.Image();
      } else {
        PlotViewFrame(Model(), std::nullopt, plotter);
        surface.RestorePixels(whole_);
      }
      base_ = whole_;
    }
    baseView_ = CurrentView();
    viewStale_ = false;
    drawnHighlight_.reset();
    highlightStale_ = true;
  }
  DrawHighlight();
}

void DrawingView::DrawHighlight() {
  if (!highlightStale_) return;
  PlotSurface& surface = drawing_->Plotter().Surface();
  if (drawnHighlight_) surface.RestorePixels(base_);
  drawnHighlight_.reset();
  if (highlighted_) {
    PlotElement(Model(), drawing_->Plotter(), *highlighted_, kHighlight);
    MarkIfSmall(*highlighted_);
    drawnHighlight_ = highlighted_;
  }
  highlightStale_ = false;
}

bool DrawingView::RedrawBehind(std::function<void()> ready) {
  if (!adopted_ || !viewStale_ || !view_ || Model().Elements().size() < kDrawnBehindFrom) return false;
  StopDrawingBehind();
  // At once: the plotter maps the new view (picks, the highlight), and its
  // pixels are the last picture moved and scaled to it.
  SheetPlotter& plotter = drawing_->Plotter();
  // After a resize the last picture is of another size: the new view's
  // empty frame, with its axes, until its picture comes.
  const bool sameSize = base_.size() == plotter.Surface().Image().size();
  const PlotFrame fromFrame = plotter.Graph().Frame();
  PlotViewFrame(Model(), view_, plotter);  // the new view's axes, at once
  if (sameSize) {
    plotter.Surface().Release();
    plotter.Surface().RestorePixels(Preview(plotter.Surface().Image(), fromFrame, baseView_, *view_));
  }
  base_ = plotter.Surface().Image();
  baseView_ = *view_;
  viewStale_ = false;
  drawnHighlight_.reset();
  highlightStale_ = true;
  DrawHighlight();
  // Behind: the exact picture, on a plotter of its own.
  behind_ = std::make_shared<Behind>();
  behind_->view = view_;
  const DrawingModel& model = Model();
  try {
    drawer_.Run([job = behind_, &model, box = paintBox_, ratio = drawing_->PixelRatio(), view = *view_,
                 ready = std::move(ready), hook = behindHook_] {
      if (hook) hook();
      QImage picture;
      bool failed = false;
      try {
        SheetPlotter plotter(box, ratio);
        PlotDrawing(model, view, plotter, &job->cancel);
        plotter.Surface().Release();  // the painter is put down on the thread that drew
        picture = plotter.Surface().Image();
        failed = picture.isNull();  // Qt's way of saying it had no memory for the pixels
      } catch (...) {  // memory that ran out: the view is drawn at once instead
        failed = true;
      }
      if (job->cancel.load()) return;
      {
        const std::lock_guard<std::mutex> lock(job->mutex);
        job->picture = picture;
        job->failed = failed;
        job->done = true;
      }
      try {
        ready();
      } catch (...) {
        // No memory to say so: the view's picture waits for the next redraw.
      }
    });
  } catch (const std::system_error&) {  // no thread to be had: drawn at once
    behind_.reset();
    viewStale_ = true;
    return false;
  }
  return true;
}

bool DrawingView::TakeDrawnBehind() {
  if (!behind_) return false;
  QImage picture;
  bool failed = false;
  {
    const std::lock_guard<std::mutex> lock(behind_->mutex);
    if (!behind_->done) return false;
    picture = behind_->picture;
    failed = behind_->failed;
  }
  const bool current = behind_->view == view_;
  StopDrawingBehind();
  if (!current) return false;
  if (failed) {
    viewStale_ = true;
    Redraw();
    return true;
  }
  drawing_->Plotter().Surface().RestorePixels(picture);
  base_ = picture;
  drawnHighlight_.reset();
  highlightStale_ = true;
  DrawHighlight();
  return true;
}

void DrawingView::StopDrawingBehind() {
  if (!behind_) return;
  behind_->cancel = true;
  drawer_.Wait();
  behind_.reset();
}

QImage DrawingView::Preview(const QImage& framed, const PlotFrame& fromFrame, const ViewRect& from,
                            const ViewRect& to) const {
  QImage preview = framed.copy();
  const PlotFrame& frame = Plotter().Graph().Frame();
  if (!frame.Valid() || !fromFrame.Valid() || preview.isNull()) return preview;
  // Where the new view's corners lie among the old view's pixels.
  const ViewMapping mapping(fromFrame, from);
  const PixelPosition a = mapping.ToPixel(to.left, to.top), b = mapping.ToPixel(to.right, to.bottom);
  const QRectF shown = QRectF(QPointF(a.x, a.y), QPointF(b.x, b.y)).normalized();
  const QRectF inside(frame.left + 1, frame.top, frame.right - frame.left, frame.bottom - frame.top);
  if (shown.isEmpty()) return preview;
  // Only what the old frame held is moved: its axes stay outside the new one.
  const QRectF held(fromFrame.left + 1, fromFrame.top, fromFrame.right - fromFrame.left, fromFrame.bottom - fromFrame.top);
  const double sx = inside.width() / shown.width(), sy = inside.height() / shown.height();
  // The view's corners map to the frame's own corners (the frame line), as
  // `shown`'s do in the old picture: an unchanged view is the same pixels.
  const auto moved = [&](QPointF p) {
    return QPointF(frame.left + (p.x() - shown.left()) * sx, frame.top + (p.y() - shown.top()) * sy);
  };
  const double ratio = base_.devicePixelRatio();
  const QRectF source(held.left() * ratio, held.top() * ratio, held.width() * ratio, held.height() * ratio);
  QPainter painter(&preview);
  painter.setClipRect(inside);
  painter.fillRect(inside, PlotColours::Screen().background);
  painter.drawImage(QRectF(moved(held.topLeft()), moved(held.bottomRight())), base_, source);
  return preview;
}

}  // namespace dwg
