#include "plotting/xy_graph.h"

#include <QFontMetrics>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <optional>

#include "scanner/text_policy.h"
#include "plotting/fonts.h"
#include "plotting/plain_glyphs.h"

namespace dwg {
namespace {

constexpr int kTickLength = 4;
constexpr int kLabelGap = 2;      // between a tick's end and its label
constexpr int kMinXTickPixels = 60;
constexpr int kMinYTickPixels = 30;

// Multiples of `step` from min to max, as whole numbers where the step is.
template <typename F>
void ForEachTick(double min, double max, double step, F&& perTick) {
  const double first = std::ceil(min / step);
  const double last = std::floor(max / step);
  for (double k = first; k <= last; ++k) perTick(k * step);
}

QString Latin1(std::string_view bytes) { return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())); }

// Calls perLine(line, index) for each line of a text split at '|' (empty
// lines too); returns how many there were.
template <typename PerLine>
int ForEachLine(std::string_view text, PerLine&& perLine) {
  int index = 0;
  for (;;) {
    const std::size_t bar = text.find('|');
    perLine(text.substr(0, bar), index++);
    if (bar == std::string_view::npos) return index;
    text.remove_prefix(bar + 1);
  }
}

QString WholeNumber(double value) { return QString::number(static_cast<long long>(std::llround(value))); }

// A text line as a document holds it. Control characters have no glyph in
// any face: the PNG draws the font's empty box for them, which no character
// names, so a document gets U+FFFD there, the same in SVG (whose XML cannot
// hold them) and PDF (whose text would lose them). Form feed is the
// exception: Qt draws nothing for it, and a document leaves it out, as it
// does CR and LF. Tab stays as it is.
QString DocumentText(const QString& line) {
  QString text;
  text.reserve(line.size());
  for (const QChar c : line) {
    const char16_t u = c.unicode();
    // A line split at '|' holds none; characters past Latin-1 stay themselves.
    const TextByteShown shown = u < 0x100 ? HowTextByteShows(static_cast<unsigned char>(u)) : TextByteShown::Itself;
    if (shown == TextByteShown::Nothing) continue;  // drawn as nothing in the picture
    text += shown == TextByteShown::Box ? QChar(QChar::ReplacementCharacter) : c;
  }
  return text;
}

}  // namespace

double ChooseTickStep(double range, int pixels, double minStep, int minPixels) {
  double magnitude = std::pow(10.0, std::floor(std::log10(std::max(minStep, 1e-9))));
  for (;;) {
    for (const double factor : {1.0, 2.0, 5.0}) {
      const double step = factor * magnitude;
      if (step < minStep) continue;
      if (pixels <= 0 || range <= 0 || step / range * pixels >= minPixels || step >= range) return step;
    }
    magnitude *= 10.0;
  }
}

void XyGraph::PlotInit(PlotSurface& surface, const QColor& background, const QColor& border) {
  surface_ = &surface;
  surfaceWidth_ = surface.Width();
  surfaceHeight_ = surface.Height();
  background_ = background;
  QPainter& painter = Painter();
  painter.fillRect(0, 0, surfaceWidth_, surfaceHeight_, border);
  painter.fillRect(1, 1, surfaceWidth_ - 2, surfaceHeight_ - 2, background);
  surface.SetPenWidth(1);
  surface.SetFont(AxisFont());
  h0_ = QFontMetrics(AxisFont()).height();
  enabled_ = false;
  frameValid_ = false;
  xReady_ = false;
}

void XyGraph::PlotSetArea(int x1, int x2, int y1, int y2, int leftMargin, int rightMargin, int topMargin,
                          int bottomMargin, bool unclipped) {
  frame_ = FrameFromArea(surfaceWidth_, surfaceHeight_, x1, x2, y1, y2, leftMargin, rightMargin, topMargin,
                         bottomMargin);
  frameValid_ = frame_.Valid();
  clipped_ = !unclipped;
  enabled_ = false;
  surface_->SetPenWidth(1);
  surface_->SetBrush(QBrush(background_, Qt::SolidPattern));
}

void XyGraph::PlotXAxis(const AxisOptions& axis) {
  if (!frameValid_ || axis.min >= axis.max) {
    xReady_ = false;
    return;
  }
  xmin_ = axis.min;
  xmax_ = axis.max;
  const WorldToPixel map(frame_, xmin_, xmax_, 0.0, 1.0);
  surface_->SetPenColor(axis.colour);
  surface_->SetPenWidth(1);
  surface_->SetBrush(Qt::NoBrush);
  QPainter& painter = Painter();
  painter.drawLine(frame_.left, frame_.bottom, frame_.right, frame_.bottom);

  const double step = ChooseTickStep(xmax_ - xmin_, frame_.Width(), axis.minStep, kMinXTickPixels);
  const int labelTop = frame_.bottom + kTickLength + kLabelGap;
  ForEachTick(xmin_, xmax_, step, [&](double x) {
    const int column = map.MapX(x);
    painter.drawLine(column, frame_.bottom + 1, column, frame_.bottom + kTickLength);
    DrawLabel(WholeNumber(x), column, labelTop, Qt::AlignHCenter | Qt::AlignTop);
    if (axis.grid && column != frame_.left) {
      DrawDottedLine({column, frame_.top}, {column, frame_.bottom - 1});
    }
  });
  DrawLabel(axis.caption, (frame_.left + frame_.right) / 2, labelTop + h0_ + kLabelGap,
            Qt::AlignHCenter | Qt::AlignTop);
  xReady_ = true;
}

void XyGraph::PlotYAxis(const AxisOptions& axis) {
  if (!xReady_ || axis.min >= axis.max) {
    enabled_ = false;
    return;
  }
  map_ = WorldToPixel(frame_, xmin_, xmax_, axis.min, axis.max);
  surface_->SetPenColor(axis.colour);
  surface_->SetPenWidth(1);
  surface_->SetBrush(Qt::NoBrush);
  QPainter& painter = Painter();
  painter.drawLine(frame_.left, frame_.top, frame_.left, frame_.bottom);

  const double step = ChooseTickStep(axis.max - axis.min, frame_.Height(), axis.minStep, kMinYTickPixels);
  ForEachTick(axis.min, axis.max, step, [&](double y) {
    const int row = map_.MapY(y);
    painter.drawLine(frame_.left - kTickLength, row, frame_.left - 1, row);
    DrawLabel(WholeNumber(y), frame_.left - kTickLength - kLabelGap, row, Qt::AlignRight | Qt::AlignVCenter);
    if (axis.grid && row != frame_.bottom) {
      DrawDottedLine({frame_.left + 1, row}, {frame_.right, row});
    }
  });
  DrawLabel(axis.caption, frame_.left, frame_.top - kLabelGap, Qt::AlignLeft | Qt::AlignBottom);
  enabled_ = true;
}

void XyGraph::PlotMoveTo(float x, float y) {
  if (!enabled_) return;
  last_ = map_.Map(x, y);
}

void XyGraph::PlotLineTo(float x, float y) {
  if (!enabled_) return;
  const PixelPoint to = map_.Map(x, y);
  PixelPoint from = last_;
  last_ = to;
  PixelPoint end = to;
  if (clipped_) {
    const auto visible = ClipToFrame(from, to, frame_);
    if (!visible) return;
    from = visible->from;
    end = visible->to;
  }
  surface_->DrawLine(from.x, from.y, end.x, end.y);
}

QRect XyGraph::TextBox(std::string_view text, float x, float y, int lineStep) const {
  const PixelPoint anchor = map_.Map(x, y);
  const PlainGlyphs* glyphs = surface_->FontGlyphs();
  std::optional<QFontMetrics> metrics;  // only for lines that plain glyphs cannot measure
  int width = 0;
  const int lines = ForEachLine(text, [&](std::string_view line, int) {
    int lineWidth = glyphs ? glyphs->Width(line) : -1;
    if (lineWidth < 0) {
      if (!metrics) metrics.emplace(surface_->Font(), surface_->Device());
      lineWidth = metrics->horizontalAdvance(Latin1(line));
    }
    width = std::max(width, lineWidth);
  });
  const int step = lineStep > 0 ? lineStep : h0_;
  return QRect(anchor.x + 3, anchor.y, std::max(width, 1), (lines - 1) * step + surface_->FontHeight());
}

void XyGraph::PlotText(const QColor& colour, std::string_view text, float x, float y, int lineStep) {
  if (!enabled_) return;
  const PixelPoint anchor = map_.Map(x, y);
  // Zoomed (lines a step apart), a text shows when any part of its box lies
  // in the frame, cut at the frame; the whole-sheet picture keeps its rule:
  // drawn whole when its anchor lies in the frame.
  const bool zoomed = lineStep > 0 && clipped_;
  const QRect inside(frame_.left + 1, frame_.top, frame_.right - frame_.left, frame_.bottom - frame_.top);
  if (zoomed) {
    if (!TextBox(text, x, y, lineStep).intersects(inside)) return;
  } else {
    const bool onSurface = anchor.x >= 0 && anchor.x < surfaceWidth_ && anchor.y >= 0 && anchor.y < surfaceHeight_;
    if (!onSurface || (clipped_ && !frame_.Contains(anchor))) return;
  }
  surface_->SetPenColor(colour);
  PlainGlyphs* glyphs = surface_->FontGlyphs();
  QPainter& painter = glyphs ? surface_->PainterForGlyphs() : Painter();
  if (zoomed) painter.setClipRect(inside);
  const int ascent = surface_->FontAscent();
  const bool raster = surface_->IsRaster();
  const int step = lineStep > 0 ? lineStep : h0_;
  const QRect clip = zoomed ? inside : QRect(0, 0, surfaceWidth_, surfaceHeight_);
  ForEachLine(text, [&](std::string_view line, int j) {
    const int left = anchor.x + 3, baseline = anchor.y + j * step + ascent;
    if (glyphs && (glyphs->Draw(painter, left, baseline, line, clip) ||
                   (raster && glyphs->DrawAnyByte(painter, left, baseline, line, clip)))) {
      return;
    }
    Painter().drawText(left, baseline, raster ? Latin1(line) : DocumentText(Latin1(line)));  // with its font
  });
  if (zoomed) painter.setClipping(false);
}

void XyGraph::DrawDottedLine(PixelPoint from, PixelPoint to) {
  QPainter& painter = Painter();
  if (!surface_->IsRaster()) {
    // A document gets one dashed line, not a point per dot: the same dots
    // every 3 pixels, in a fraction of the size.
    QPen dotted = painter.pen();
    dotted.setCapStyle(Qt::FlatCap);
    dotted.setDashPattern({1.0, 2.0});
    painter.save();
    painter.setPen(dotted);
    // Flat caps: the line spans its first dot's pixel to its last's, in the
    // aliased painter's pixels as every line here is (a document moves it
    // half a pixel, onto the pixels' centres; a printer draws it as its
    // other lines).
    const bool vertical = from.x == to.x;
    painter.drawLine(QPointF(from.x - (vertical ? 0.0 : 0.5), from.y - (vertical ? 0.5 : 0.0)),
                     QPointF(to.x + (vertical ? 0.0 : 0.5), to.y + (vertical ? 0.5 : 0.0)));
    painter.restore();
    return;
  }
  if (from.x == to.x) {
    for (int row = from.y; row <= to.y; row += 3) painter.drawPoint(from.x, row);
  } else {
    for (int column = from.x; column <= to.x; column += 3) painter.drawPoint(column, from.y);
  }
}

void XyGraph::DrawLabel(const QString& text, int x, int y, Qt::Alignment alignment) {
  QPainter& painter = Painter();
  const QFontMetrics metrics = painter.fontMetrics();
  const int width = metrics.horizontalAdvance(text);
  int left = x;
  if (alignment & Qt::AlignHCenter) left = x - width / 2;
  if (alignment & Qt::AlignRight) left = x - width;
  int top = y;
  if (alignment & Qt::AlignVCenter) top = y - metrics.height() / 2;
  if (alignment & Qt::AlignBottom) top = y - metrics.height();
  painter.drawText(left, top + metrics.ascent(), text);
}

}  // namespace dwg
