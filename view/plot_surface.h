#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <memory>

namespace dwg {

// A drawing surface: the pixels of the paint box, with the pen, brush and font
// that drawing uses. The painter is taken up at first use and kept while a
// plot is drawn; Release() puts it down (the pixels stay), and the next use
// takes it up again with the same pen, brush and font.
class PlotSurface {
 public:
  PlotSurface(int width, int height);
  ~PlotSurface();
  PlotSurface(const PlotSurface&) = delete;
  PlotSurface& operator=(const PlotSurface&) = delete;

  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }

  QPainter& Painter();
  void Release();
  // The pixels, with every drawing so far on them.
  const QImage& Image();

  void SetPenColor(const QColor& color);
  void SetPenWidth(int width);
  void SetBrush(const QBrush& brush);
  void SetFont(const QFont& font);
  const QPen& Pen() const { return pen_; }
  const QFont& Font() const { return font_; }
  // Ascent of the current font: from the top of a character cell to its baseline.
  int FontAscent() const { return fontAscent_; }

 private:
  QImage image_;
  std::unique_ptr<QPainter> painter_;
  QPen pen_;
  QBrush brush_;
  QFont font_;
  int fontAscent_ = 0;
};

}  // namespace dwg
