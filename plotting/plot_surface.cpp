#include "plotting/plot_surface.h"

#include <QFontMetrics>
#include <algorithm>
#include <new>
#include <cmath>

#include "plotting/fonts.h"
#include "plotting/plain_glyphs.h"

namespace dwg {

PlotSurface::PlotSurface(int width, int height, double pixelRatio)
    : image_(static_cast<int>(std::ceil(width * pixelRatio)), static_cast<int>(std::ceil(height * pixelRatio)),
             QImage::Format_RGB32),
      device_(&image_),
      width_(width),
      height_(height),
      pixelRatio_(pixelRatio),
      pen_(Qt::white, 1),
      brush_(Qt::NoBrush),
      font_(AxisFont()) {
  // A surface of pixels Qt had no memory for would be drawn on as nothing
  // and its rows read as null. (A surface of no pixels at all is null too.)
  if (image_.isNull() && width > 0 && height > 0) throw std::bad_alloc();
  image_.setDevicePixelRatio(pixelRatio);
  image_.fill(Qt::black);
  Setup();
}

PlotSurface::PlotSurface(QPaintDevice& device, int width, int height)
    : device_(&device), width_(width), height_(height), pen_(Qt::white, 1), brush_(Qt::NoBrush), font_(AxisFont()) {
  Setup();
}

void PlotSurface::Setup() {
  // Square caps: a 1-pixel segment covers both its end pixels; a 2-pixel one
  // spreads one pixel up and left of the 1-pixel path.
  pen_.setCapStyle(Qt::SquareCap);
  SetFont(font_);
}

PlotSurface::~PlotSurface() { Release(); }

QPainter& PlotSurface::Begun() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(device_);
    painter_->setTransform(transform_);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, false);
    painter_->setPen(pen_);
    painter_->setBrush(brush_);
    painterPenStale_ = false;
    painterFontStale_ = true;
  }
  return *painter_;
}

QPainter& PlotSurface::PenPainter() {
  QPainter& painter = Begun();
  if (painterPenStale_) {
    painter.setPen(pen_);
    painterPenStale_ = false;
  }
  return painter;
}

QPainter& PlotSurface::Painter() {
  QPainter& painter = PenPainter();
  if (painterFontStale_) {
    painter.setFont(font_);
    painterFontStale_ = false;
  }
  return painter;
}

void PlotSurface::Release() { painter_.reset(); }

const QImage& PlotSurface::Image() {
  Release();
  return image_;
}

void PlotSurface::RestorePixels(const QImage& pixels) {
  Release();
  image_ = pixels;  // shared until the next drawing copies it
}

PlainGlyphs* PlotSurface::FontGlyphs() const { return ownPixels_ ? PlainGlyphs::Of(font_) : nullptr; }

void PlotSurface::SetPenColor(const QColor& color) {
  if (pen_.color() == color) return;  // drawing a million records sets the same pen a million times
  pen_.setColor(color);
  PenChanged();
}

void PlotSurface::SetPenWidth(int width) {
  if (pen_.width() == width) return;
  pen_.setWidth(width);
  PenChanged();
}

void PlotSurface::PenChanged() {
  painterPenStale_ = true;  // lines and glyphs filled in need no painter's pen: set when one is drawn by Qt
  penRgb_ = pen_.color().rgb();
  fillSegments_ = ownPixels_ && pen_.style() == Qt::SolidLine && pen_.capStyle() == Qt::SquareCap &&
                  pen_.color().alpha() == 255 && (pen_.width() == 1 || pen_.width() == 2) &&
                  static_cast<const QImage*>(device_)->format() == QImage::Format_RGB32;
}

void PlotSurface::DrawLine(int x0, int y0, int x1, int y1) {
  if (!fillSegments_ || Begun().hasClipping()) {
    PenPainter().drawLine(x0, y0, x1, y1);
    return;
  }
  auto& image = static_cast<QImage&>(*device_);  // a raster surface's device is an image
  if (x0 != x1 && y0 != y1) {
    if (!slants_.Fill(image, penRgb_, pen_.width(), x0, y0, x1, y1)) PenPainter().drawLine(x0, y0, x1, y1);
    return;
  }
  // A square-capped segment covers its end pixels; two pixels wide, it also
  // covers the row above a horizontal one and the column left of a vertical.
  const int grow = pen_.width() - 1;
  QRect covered = QRect(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1)));
  covered.adjust(-grow, -grow, 0, 0);
  covered &= image.rect();
  if (covered.isEmpty()) return;
  const qsizetype bytesPerLine = image.bytesPerLine();
  uchar* bits = image.bits();
  for (int y = covered.top(); y <= covered.bottom(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
    std::fill(row + covered.left(), row + covered.right() + 1, penRgb_);
  }
}

void PlotSurface::SetBrush(const QBrush& brush) {
  brush_ = brush;
  if (painter_) painter_->setBrush(brush_);
}

void PlotSurface::SetFont(const QFont& font) {
  font_ = font;
  const auto known = std::find_if(knownFonts_.begin(), knownFonts_.end(),
                                  [&](const KnownFont& k) { return k.font.isCopyOf(font_); });
  if (known != knownFonts_.end()) {
    fontAscent_ = known->ascent;
    fontHeight_ = known->height;
  } else {
    RequirePlotFace(QFont(font_, device_));  // the face this device's copy of the font gets on this thread
    const QFontMetrics metrics(font_, device_);
    fontAscent_ = metrics.ascent();
    fontHeight_ = metrics.height();
    if (knownFonts_.size() == 8) knownFonts_.erase(knownFonts_.begin());
    knownFonts_.push_back({font_, fontAscent_, fontHeight_});
  }
  painterFontStale_ = true;
  ownPixels_ = IsRaster() && device_->devicePixelRatio() == 1.0 && transform_.isIdentity();
  PenChanged();
}

}  // namespace dwg
