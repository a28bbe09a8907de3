#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>

#include "plotting/segment_shapes.h"
#include <memory>
#include <vector>

namespace dwg {

class PlainGlyphs;

// A drawing surface: the pixels of the paint box, with the pen, brush and font
// that drawing uses. The painter is taken up at first use and kept while a
// plot is drawn; Release() puts it down (the pixels stay), and the next use
// takes it up again with the same pen, brush and font.
class PlotSurface {
 public:
  // A surface of its own pixels, black at first; `pixelRatio` device pixels
  // per pixel (a HiDPI screen's ratio; the drawing calls stay the same).
  PlotSurface(int width, int height, double pixelRatio = 1.0);
  // A surface on another device (a vector picture, a page) of this logical
  // size at 96 dpi; Image() is then empty.
  PlotSurface(QPaintDevice& device, int width, int height);
  ~PlotSurface();
  PlotSurface(const PlotSurface&) = delete;
  PlotSurface& operator=(const PlotSurface&) = delete;

  int Width() const { return width_; }
  // Pixels (an image) rather than a vector document or a page.
  bool IsRaster() const { return device_->devType() == QInternal::Image; }
  int Height() const { return height_; }

  QPainter& Painter();
  // The painter with the pen but without bringing its font up to date: for
  // plain glyphs, which carry their own font. Setting a font on the painter
  // for every text costs more than drawing most texts.
  QPainter& PainterForGlyphs() { return PenPainter(); }
  // Maps the surface's pixels onto its device (a page: scaled to fit);
  // applies from the next time the painter is taken up.
  void SetTransform(const QTransform& transform) {
    transform_ = transform;
    SetFont(font_);  // whether plain glyphs may be used depends on it
  }
  void Release();
  // The pixels, with every drawing so far on them.
  const QImage& Image();
  // Puts back pixels taken from Image() before: a picture kept without its
  // highlight, say.
  void RestorePixels(const QImage& pixels);
  double PixelRatio() const { return pixelRatio_; }

  // painter.drawLine(x0, y0, x1, y1) in the pen; on pixels of the surface's
  // own, an axis-parallel one is filled in straight and a slanted one copied
  // from its slant's kept pixels: the same pixels, without a stroke each.
  void DrawLine(int x0, int y0, int x1, int y1);

  void SetPenColor(const QColor& color);
  void SetPenWidth(int width);
  void SetBrush(const QBrush& brush);
  void SetFont(const QFont& font);
  const QPen& Pen() const { return pen_; }
  const QFont& Font() const { return font_; }
  // Ascent of the current font: from the top of a character cell to its baseline.
  int FontAscent() const { return fontAscent_; }
  // Height of the current font's character cell (QFontMetrics::height).
  int FontHeight() const { return fontHeight_; }
  QPaintDevice* Device() const { return device_; }
  // The current font's plain glyphs, where texts may be drawn through them:
  // on pixels at their own size (ratio 1, no transform). Null otherwise.
  // They are the calling thread's: a surface may be drawn on by one thread
  // and then another.
  PlainGlyphs* FontGlyphs() const;

 private:
  void Setup();
  void PenChanged();
  QPainter& Begun();       // the painter, its pen and font as they were last set on it
  QPainter& PenPainter();  // with the surface's pen

  QImage image_;
  QPaintDevice* device_;  ///< &image_, or the device given
  int width_;
  int height_;
  double pixelRatio_ = 1.0;
  std::unique_ptr<QPainter> painter_;
  QTransform transform_;
  QPen pen_;
  QBrush brush_;
  QFont font_;
  int fontAscent_ = 0;
  int fontHeight_ = 0;
  bool painterFontStale_ = false;  ///< font_ is not yet the painter's
  bool painterPenStale_ = false;   ///< nor pen_
  QRgb penRgb_ = 0;                ///< pen_'s colour, for pixels filled in
  struct KnownFont {
    QFont font;
    int ascent, height;
  };
  std::vector<KnownFont> knownFonts_;  ///< the last few fonts' metrics: plots switch between a handful
  bool ownPixels_ = false;  ///< plain glyphs and filled segments may be used
  bool fillSegments_ = false;  ///< the pen is one whose segments are filled in
  SegmentShapes slants_;
};

}  // namespace dwg
