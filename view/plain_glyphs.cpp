#include "view/plain_glyphs.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>

namespace dwg {
namespace {

// Copied pixels are kept for fonts up to this size: a whole sheet's texts
// and most zoomed views. Larger glyphs are few on screen, and large to keep.
constexpr int kMaxCopiedSize = 64;

}  // namespace

PlainGlyphs* PlainGlyphs::Of(const QFont& font) {
  // A plot uses a handful of fonts, switching between them text by text:
  // a copy of the same font is found without building its key.
  thread_local std::vector<std::pair<QFont, PlainGlyphs*>> recent;
  for (const auto& [known, glyphs] : recent) {
    if (known.isCopyOf(font)) return glyphs;
  }
  thread_local std::map<QString, std::unique_ptr<PlainGlyphs>> known;
  const QString key = font.key();
  auto found = known.find(key);
  if (found == known.end()) {
    std::unique_ptr<PlainGlyphs> glyphs(new PlainGlyphs(font));
    if (!glyphs->raw_.isValid() || glyphs->advance64_ <= 0) glyphs.reset();
    found = known.emplace(key, std::move(glyphs)).first;
  }
  if (recent.size() == 8) recent.erase(recent.begin());
  recent.emplace_back(font, found->second.get());
  return found->second.get();
}

PlainGlyphs::~PlainGlyphs() = default;

PlainGlyphs::PlainGlyphs(const QFont& font) : pixelSize_(font.pixelSize()) {
  if (!QFontInfo(font).fixedPitch()) return;
  raw_ = QRawFont::fromFont(font, QFontDatabase::Latin);
  if (!raw_.isValid()) return;
  // Advances as the shaping of a whole text gives them; a character whose
  // advance or glyph differs from the font's own is left to drawText.
  const QFontMetricsF metrics(font);
  const qreal advance = metrics.horizontalAdvance(QStringLiteral("M"));
  advance64_ = static_cast<std::int32_t>(std::lround(advance * 64));
  if (advance64_ != advance * 64) advance64_ = 0;  // not a position Qt's 64ths can hold
  for (int code = 0x20; code <= 0xFF; ++code) {
    if ((code >= 0x7F && code <= 0xA0) || code == 0xAD) continue;  // controls, no-break and soft hyphen
    const QString one(QChar(static_cast<char16_t>(code)));
    const QList<quint32> indexes = raw_.glyphIndexesForString(one);
    if (indexes.size() != 1 || indexes[0] == 0) continue;  // not in this font: a fallback font would draw it
    if (metrics.horizontalAdvance(one) != advance) continue;
    glyphs_[static_cast<std::size_t>(code)] = indexes[0];
  }
  run_.setRawFont(raw_);
}

bool PlainGlyphs::Draw(QPainter& painter, int x, int baseline, const QString& line, const QRect& clip) {
  for (const QChar c : line) {
    if (c.unicode() >= 256 || glyphs_[c.unicode()] == 0) return false;
  }
  if (line.isEmpty()) return true;  // drawText draws nothing either
  if (CopyPixels(painter, x, baseline, line, clip)) return true;
  const qsizetype count = line.size();
  indexes_.resize(count);
  positions_.resize(count);
  for (qsizetype i = 0; i < count; ++i) {
    indexes_[i] = glyphs_[line[i].unicode()];
    positions_[i] = QPointF(static_cast<qreal>(i * advance64_) / 64, 0);
  }
  run_.setGlyphIndexes(indexes_);
  run_.setPositions(positions_);
  painter.drawGlyphRun(QPointF(x, baseline), run_);
  return true;
}

bool PlainGlyphs::CopyPixels(QPainter& painter, int x, int baseline, const QString& line, const QRect& clip) {
  QPaintDevice* device = painter.device();
  if (pixelSize_ > kMaxCopiedSize || device->devType() != QInternal::Image) return false;
  auto& image = static_cast<QImage&>(*device);
  const QColor colour = painter.pen().color();
  if (image.format() != QImage::Format_RGB32 || colour.alpha() != 255 || image.devicePixelRatio() != 1.0 ||
      !painter.deviceTransform().isIdentity() || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
      painter.opacity() != 1.0 || painter.pen().style() == Qt::NoPen) {
    return false;
  }
  for (const QChar c : line) {
    if (!PixelsOf(c.unicode())) return false;
  }
  const QRect cut = clip & image.rect();
  if (cut.isEmpty()) return true;
  const QRgb rgb = colour.rgb();
  const int bytesPerLine = static_cast<int>(image.bytesPerLine());
  uchar* bits = image.bits();
  const std::int64_t start = std::int64_t{x} * 64;
  const int cutRight = cut.right() + 1, cutBottom = cut.bottom() + 1;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const std::int64_t position = start + i * std::int64_t{advance64_};
    const std::int64_t pixel = position >> 6;  // floor, as Qt places a glyph
    if (pixel - (pixelSize_ + 4) >= cutRight) break;  // this and every later glyph lie past the cut
    const auto& runs = (*pixels_[line[i].unicode()])[static_cast<std::size_t>(position & 63)];
    for (const Run& run : runs) {
      const int row = baseline + run.dy;
      if (row < cut.top() || row >= cutBottom) continue;
      const std::int64_t left = std::max<std::int64_t>(pixel + run.left, cut.left());
      const std::int64_t right = std::min<std::int64_t>(pixel + run.right, cutRight);
      if (left >= right) continue;
      auto* out = reinterpret_cast<QRgb*>(bits + static_cast<std::ptrdiff_t>(row) * bytesPerLine);
      std::fill(out + left, out + right, rgb);
    }
  }
  return true;
}

const PlainGlyphs::Fractions* PlainGlyphs::PixelsOf(char16_t code) {
  if (pixels_[code]) return pixels_[code].get();
  if (noPixels_[code]) return nullptr;
  auto pixels = std::make_unique<Fractions>();
  if (!DrawnAlone(code, *pixels)) {
    noPixels_[code] = true;
    return nullptr;
  }
  pixels_[code] = std::move(pixels);
  return pixels_[code].get();
}

// Draws the glyph at each of the 64 fractions of a pixel, side by side, in
// white on black with the plot's painter settings, and keeps what each set.
// False when a pixel is neither white nor black (a blend, which copying
// could not repeat) or the glyph reaches the edge of its room.
bool PlainGlyphs::DrawnAlone(char16_t code, Fractions& pixels) const {
  const int margin = pixelSize_ + 4;
  const int cell = 2 * margin + static_cast<int>(advance64_ / 64) + 1;
  const int height = 4 * margin;
  const int baseline = 2 * margin;
  QImage scratch(cell * 64, height, QImage::Format_RGB32);
  scratch.fill(Qt::black);
  {
    QPainter painter(&scratch);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setPen(QPen(Qt::white, 1));
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(QList<quint32>(64, glyphs_[code]));
    QList<QPointF> positions;
    for (int k = 0; k < 64; ++k) positions.append(QPointF(k * cell + margin + k / 64.0, 0));
    run.setPositions(positions);
    painter.drawGlyphRun(QPointF(0, baseline), run);
  }
  const QRgb white = QColor(Qt::white).rgb(), black = QColor(Qt::black).rgb();
  for (int k = 0; k < 64; ++k) {
    const int origin = k * cell + margin;
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
      for (int column = k * cell; column < (k + 1) * cell;) {
        if (row[column] == black) {
          ++column;
          continue;
        }
        if (row[column] != white) return false;
        const int left = column;
        while (column < (k + 1) * cell && row[column] == white) ++column;
        if (left == k * cell || column == (k + 1) * cell || y == 0 || y == height - 1) return false;
        pixels[static_cast<std::size_t>(k)].push_back(
            {static_cast<std::int16_t>(y - baseline), static_cast<std::int16_t>(left - origin),
             static_cast<std::int16_t>(column - origin)});
      }
    }
  }
  return true;
}

}  // namespace dwg
