/*
 * Turns what a QPainter draws on the picture into calls on an SVG or PDF writer. The painter gets
 * the engine from paintEngine(); its begin and end write the document's head and tail, and the
 * draw calls in between go to the writer in drawing order. Finish() comes after the painter has
 * ended, and reports a failed sink or a document that was not completed.
 */
#include "documents/vector_picture.h"

#include <QPaintEngine>
#include <QTextItem>

#include "documents/vector_writer.h"

namespace dwg {

// Hands what the painter draws to the document's writer, with the pen, brush
// and transform it is drawn with; a text brings its own font.
class DocumentEngine final : public QPaintEngine {
 public:
  // Transforms are among the features claimed, so shapes arrive in the painter's own coordinates
  // and the writer has to apply the matrix given to SetTransform().
  explicit DocumentEngine(std::unique_ptr<DocumentWriter> writer)
      : QPaintEngine(AllFeatures & ~(PatternBrush | PerspectiveTransform | ConicalGradientFill | PorterDuff)),
        writer_(std::move(writer)) {}

  bool begin(QPaintDevice*) override {
    if (begun_) return false;  // one painter, one document
    begun_ = true;
    writer_->Begin();
    return true;
  }
  bool end() override {
    writer_->End();
    ended_ = true;
    return true;
  }
  Type type() const override { return User; }

  // Draw calls bring no pen or brush, so both are remembered here for them; transform and clip go
  // straight to the writer. Only parts marked dirty are read.
  void updateState(const QPaintEngineState& state) override {
    const DirtyFlags dirty = state.state();
    if (dirty & DirtyPen) pen_ = state.pen();
    if (dirty & DirtyBrush) brush_ = state.brush();
    if (dirty & DirtyTransform) writer_->SetTransform(state.transform());
    if (dirty & (DirtyClipRegion | DirtyClipPath | DirtyClipEnabled)) {
      // The plot clips to rectangles only: their bounds are the clip.
      if (!state.isClipEnabled() || state.clipOperation() == Qt::NoClip) writer_->SetClip(std::nullopt);
      else if (dirty & DirtyClipPath) writer_->SetClip(state.clipPath().boundingRect());
      else if (dirty & DirtyClipRegion) writer_->SetClip(QRectF(state.clipRegion().boundingRect()));
    }
  }

  void drawLines(const QLineF* lines, int count) override { writer_->Lines(lines, count, pen_); }
  void drawRects(const QRectF* rects, int count) override { writer_->Rects(rects, count, pen_, brush_); }
  void drawPath(const QPainterPath& path) override { writer_->Path(path, pen_, brush_); }
  // A polyline stays open and gets an empty brush, so it is stroked but not filled. The other
  // modes are closed, and all but odd-even fill by the winding rule.
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    if (count <= 0) return;
    QPainterPath path(points[0]);
    for (int i = 1; i < count; ++i) path.lineTo(points[i]);
    if (mode == PolylineMode) {
      writer_->Path(path, pen_, QBrush());
      return;
    }
    path.closeSubpath();
    path.setFillRule(mode == OddEvenMode ? Qt::OddEvenFill : Qt::WindingFill);
    writer_->Path(path, pen_, brush_);
  }
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    if (pen_.style() == Qt::NoPen) return;  // Qt draws text with the pen
    writer_->Text(p, item.text(), item.font(), item.width(), pen_.color());
  }
  // The plot draws no images into documents.
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}

  bool Ended() const { return ended_; }
  DocumentOutput& Output() { return writer_->Output(); }

 private:
  std::unique_ptr<DocumentWriter> writer_;
  QPen pen_;
  QBrush brush_;
  bool begun_ = false;
  bool ended_ = false;
};

VectorPicture::VectorPicture(DocumentFormat format, int width, int height, ByteSink& sink)
    : width_(width), height_(height) {
  const QString title = QStringLiteral("Drawing Graphics");
  // The PDF writer receives this picture while it is still being built: metric() can already
  // answer from width_ and height_, but paintEngine() returns null until the assignment is done.
  engine_ = std::make_unique<DocumentEngine>(format == DocumentFormat::Svg ? MakeSvgWriter(sink, width, height, title)
                                                                           : MakePdfWriter(sink, width, height, title, *this));
}

// Defined here because the unique_ptr needs the complete DocumentEngine to delete it.
VectorPicture::~VectorPicture() = default;

QPaintEngine* VectorPicture::paintEngine() const { return engine_.get(); }

// The output is checked before the engine, so a sink's own error is thrown rather than the general
// one.
void VectorPicture::Finish(const std::string& pictureName) {
  engine_->Output().Flush();
  engine_->Output().ThrowIfFailed(pictureName);
  if (!engine_->Ended()) throw Failure(FailureKind::CannotEncodePicture, pictureName);
}

// Sizes in millimetres follow from 96 dpi: 960 pixels are 960 * 25.4 / 96 = 254 mm.
int VectorPicture::metric(PaintDeviceMetric metric) const {
  constexpr int kDpi = 96;
  switch (metric) {
    case PdmWidth: return width_;
    case PdmHeight: return height_;
    case PdmWidthMM: return qRound(width_ * 25.4 / kDpi);
    case PdmHeightMM: return qRound(height_ * 25.4 / kDpi);
    case PdmNumColors: return 0x7FFFFFFF;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return kDpi;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
  }
  return 0;
}

}  // namespace dwg
