/*
 * Keeps the pen, brush and font apart from the painter, so that they outlive it. Painter() opens a
 * painter from this state at first use; the setters change the state and, while a painter is open,
 * that painter too. Reading or replacing the image ends the painter first, and the next drawing
 * opens another.
 */
#include "view/plot_surface.h"

#include <QFontMetrics>
#include <cmath>

#include "view/plain_glyphs.h"

namespace dwg {

// Sizes round up so that no part of the last pixel is lost: width 101 at ratio 1.5 gives 152
// pixels.
PlotSurface::PlotSurface(int width, int height, double pixelRatio)
    : image_(static_cast<int>(std::ceil(width * pixelRatio)), static_cast<int>(std::ceil(height * pixelRatio)),
             QImage::Format_RGB32),
      device_(&image_),
      width_(width),
      height_(height),
      pixelRatio_(pixelRatio),
      pen_(Qt::white, 1),
      brush_(Qt::NoBrush) {
  image_.setDevicePixelRatio(pixelRatio);
  image_.fill(Qt::black);
  Setup();
}

PlotSurface::PlotSurface(QPaintDevice& device, int width, int height)
    : device_(&device), width_(width), height_(height), pen_(Qt::white, 1), brush_(Qt::NoBrush) {
  Setup();
}

void PlotSurface::Setup() {
  // Square caps: a 1-pixel segment covers both its end pixels; a 2-pixel one
  // spreads one pixel up and left of the 1-pixel path.
  pen_.setCapStyle(Qt::SquareCap);
  // Even the default font goes through SetFont, which also works out fontAscent_ and ownPixels_.
  SetFont(font_);
}

PlotSurface::~PlotSurface() { Release(); }

QPainter& PlotSurface::Painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(device_);
    painter_->setTransform(transform_);
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, false);
    painter_->setPen(pen_);
    painter_->setBrush(brush_);
    painter_->setFont(font_);
  }
  return *painter_;
}

void PlotSurface::Release() { painter_.reset(); }

const QImage& PlotSurface::Image() {
  Release();
  return image_;
}

void PlotSurface::RestorePixels(const QImage& pixels) {
  // A painter must not stay open on an image that is being replaced.
  Release();
  image_ = pixels;  // shared until the next drawing copies it
}

// Null on a scaled, transformed or non-raster surface, and also when Of() finds the font
// unsuitable.
PlainGlyphs* PlotSurface::FontGlyphs() const { return ownPixels_ ? PlainGlyphs::Of(font_) : nullptr; }

void PlotSurface::SetPenColor(const QColor& color) {
  if (pen_.color() == color) return;  // drawing a million records sets the same pen a million times
  pen_.setColor(color);
  if (painter_) painter_->setPen(pen_);
}

void PlotSurface::SetPenWidth(int width) {
  if (pen_.width() == width) return;
  pen_.setWidth(width);
  if (painter_) painter_->setPen(pen_);
}

void PlotSurface::SetBrush(const QBrush& brush) {
  brush_ = brush;
  if (painter_) painter_->setBrush(brush_);
}

void PlotSurface::SetFont(const QFont& font) {
  font_ = font;
  // Measured for this device, as font metrics can depend on its resolution.
  fontAscent_ = QFontMetrics(font_, device_).ascent();
  ownPixels_ = IsRaster() && device_->devicePixelRatio() == 1.0 && transform_.isIdentity();
  if (painter_) painter_->setFont(font_);
}

}  // namespace dwg
