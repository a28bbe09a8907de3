#include "documents/vector_picture.h"

#include <QPaintEngine>
#include <QTextItem>
#include <cmath>
#include <vector>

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

  void updateState(const QPaintEngineState& state) override {
    const DirtyFlags dirty = state.state();
    if (dirty & DirtyPen) pen_ = state.pen();
    if (dirty & DirtyBrush) brush_ = state.brush();
    if (dirty & DirtyHints) aliased_ = !(state.renderHints() & QPainter::Antialiasing);
    if (dirty & DirtyTransform) {
      transform_ = state.transform();
      writer_->SetTransform(transform_);
    }
    if (dirty & (DirtyClipRegion | DirtyClipPath | DirtyClipEnabled)) {
      // The plot clips to rectangles only: their bounds are the clip.
      if (!state.isClipEnabled() || state.clipOperation() == Qt::NoClip) writer_->SetClip(std::nullopt);
      else if (dirty & DirtyClipPath) writer_->SetClip(state.clipPath().boundingRect());
      else if (dirty & DirtyClipRegion) writer_->SetClip(QRectF(state.clipRegion().boundingRect()));
    }
  }

  void drawLines(const QLineF* lines, int count) override {
    const QPointF shift = AliasedShift();
    if (shift.isNull()) return writer_->Lines(lines, count, pen_);
    std::vector<QLineF> shifted(lines, lines + count);
    for (QLineF& line : shifted) line.translate(shift);
    writer_->Lines(shifted.data(), count, pen_);
  }
  void drawRects(const QRectF* rects, int count) override {
    const QPointF shift = AliasedShift();
    if (shift.isNull()) return writer_->Rects(rects, count, pen_, brush_);
    std::vector<QRectF> shifted(rects, rects + count);
    for (QRectF& rect : shifted) rect.translate(shift);
    writer_->Rects(shifted.data(), count, pen_, brush_);
  }
  void drawPath(const QPainterPath& path) override { writer_->Path(path.translated(AliasedShift()), pen_, brush_); }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    if (count <= 0) return;
    const QPointF shift = AliasedShift();
    QPainterPath path(points[0] + shift);
    for (int i = 1; i < count; ++i) path.lineTo(points[i] + shift);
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
  // Aliased, Qt lights the pixels right of and below a stroke of odd width
  // on whole-pixel coordinates: the document's stroke moves half a pixel
  // that way, so that antialiasing readers draw it on the same pixels, whole.
  // An even width already covers whole pixels, and so does a fill.
  // Drawn scaled or turned, a pen's width is no whole number of pixels, and
  // nothing moves (the plot draws documents unscaled).
  QPointF AliasedShift() const {
    if (!aliased_ || pen_.style() == Qt::NoPen || transform_.type() > QTransform::TxTranslate) return {};
    const double width = pen_.widthF() > 0 ? pen_.widthF() : 1.0;  // a cosmetic pen is one pixel
    if (width != std::floor(width) || std::fmod(width, 2.0) == 0.0) return {};
    return {0.5, 0.5};
  }

  QPen pen_;
  QBrush brush_;
  QTransform transform_;
  bool aliased_ = true;  // a painter starts without antialiasing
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
