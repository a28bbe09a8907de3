#include "plotting/plain_glyphs.h"

#include "plotting/drawn_runs.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <new>
#include <cmath>
#include <map>

namespace dwg {
namespace {

// Copied pixels are kept for fonts up to this size: a whole sheet's texts
// and most zoomed views. Larger glyphs are few on screen, and large to keep.
constexpr int kMaxCopiedSize = 64;
// Up to this size a glyph's 64 fractions are drawn at once (an image of a
// few MB at most); larger ones, one by one.
constexpr int kMaxBatchedSize = 40;
constexpr std::uint8_t kAskedBeforeBatch = 4;

// A Shape's state.
constexpr std::uint8_t kUnmade = 0, kMade = 1, kBlend = 2;

// Where drawText's tabs stop: every 80 pixels from the line's start (its
// text option's default).
constexpr qreal kTabStop = 80;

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

PlainGlyphs::PlainGlyphs(const QFont& font) : font_(font), pixelSize_(font.pixelSize()) {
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
    advances64_[static_cast<std::size_t>(code)] = advance64_;
  }
  apart_[0] = Apart::No;  // no text holds it
  run_.setRawFont(raw_);
}

bool PlainGlyphs::Draw(QPainter& painter, int x, int baseline, std::string_view line, const QRect& clip) {
  for (const char c : line) {
    if (glyphs_[static_cast<unsigned char>(c)] == 0) return false;
  }
  if (line.empty()) return true;  // drawText draws nothing either
  if (CopyPixels(painter, x, baseline, line, clip)) return true;
  const auto count = static_cast<qsizetype>(line.size());
  indexes_.resize(count);
  positions_.resize(count);
  for (qsizetype i = 0; i < count; ++i) {
    indexes_[i] = glyphs_[static_cast<unsigned char>(line[static_cast<std::size_t>(i)])];
    positions_[i] = QPointF(static_cast<qreal>(i * advance64_) / 64, 0);
  }
  run_.setGlyphIndexes(indexes_);
  run_.setPositions(positions_);
  painter.drawGlyphRun(QPointF(x, baseline), run_);
  return true;
}

int PlainGlyphs::Width(std::string_view line) const {
  // The font metrics measure a text up to its first U+009C (which separates
  // a text's variants for them).
  line = line.substr(0, line.find('\x9c'));
  std::int64_t end = 0;
  for (const char c : line) {
    const auto code = static_cast<unsigned char>(c);
    if (glyphs_[code] == 0 && apart_[code] != Apart::Yes) return -1;  // not known to be placed apart (yet)
    end = After(end, code, 0);
  }
  // The advances' sum in 64ths, rounded to whole pixels as Qt rounds it.
  return static_cast<int>((end + 32) >> 6);
}

bool PlainGlyphs::DrawAnyByte(QPainter& painter, int x, int baseline, std::string_view line, const QRect& clip) {
  if (advance64_ <= 0) return false;
  for (const char c : line) {
    const auto code = static_cast<unsigned char>(c);
    if (glyphs_[code] == 0 && !DrawnApart(code)) return false;
  }
  return CopyPixels(painter, x, baseline, line, clip);
}

bool PlainGlyphs::DrawnApart(unsigned char code) {
  if (apart_[code] != Apart::Unknown) return apart_[code] == Apart::Yes;
  apart_[code] = Apart::No;
  if (pixelSize_ > kMaxCopiedSize) return false;
  const QString alone(QChar(static_cast<char16_t>(code)));
  const qreal advance = code == '\t' ? kTabStop : QFontMetricsF(font_).horizontalAdvance(alone);
  const auto measured64 = static_cast<std::int32_t>(std::lround(advance * 64));
  if (measured64 != advance * 64 || measured64 < 0) return false;
  // The font metrics measure some characters otherwise than drawText places
  // them (they end a string at U+009C): the advance of the font's other
  // characters is tried too.
  for (const std::int32_t advance64 : {measured64, advance64_}) {
    advances64_[code] = advance64;
    if (DrawnAsPieces(code)) {
      apart_[code] = Apart::Yes;
      return true;
    }
  }
  return false;
}

// Whether drawText draws `code` between plain characters and beside itself,
// at a fraction of a pixel, as its characters drawn one by one, each
// advances64_ on (or at its tab stop), or Qt draws it with its neighbours.
bool PlainGlyphs::DrawnAsPieces(unsigned char code) {
  const QString alone(QChar(static_cast<char16_t>(code)));
  const QString plain = QStringLiteral("Mi");
  const QString text = plain + alone + alone + plain + alone + plain;
  const int margin = pixelSize_ + 4;
  const int width = 2 * margin + static_cast<int>((text.size() * std::max(advances64_[code], advance64_)) >> 6) + 1;
  const std::int64_t start = std::llround((margin + 0.375) * 64);
  const int height = 4 * margin, baseline = 2 * margin;
  DrawOnScratch(text, static_cast<qreal>(start) / 64, baseline, width, height);
  const QImage whole = scratch_.copy(0, 0, width, height);
  QImage pieces(width, height, QImage::Format_RGB32);
  if (whole.isNull() || pieces.isNull()) throw std::bad_alloc();  // Qt's way of saying it had no memory
  pieces.fill(Qt::black);
  std::int64_t position = start;
  for (const QChar c : text) {
    DrawOnScratch(QString(c), static_cast<qreal>(position) / 64, baseline, width, height);
    for (int y = 0; y < height; ++y) {
      const auto* from = reinterpret_cast<const QRgb*>(scratch_.constScanLine(y));
      auto* to = reinterpret_cast<QRgb*>(pieces.scanLine(y));
      for (int i = 0; i < width; ++i) {
        if (from[i] != 0xFF000000) to[i] = from[i];
      }
    }
    position = After(position, static_cast<unsigned char>(c.unicode()), start);
  }
  return pieces == whole;
}

void PlainGlyphs::DrawOnScratch(const QString& text, qreal x, int baseline, int width, int height) {
  ClearScratch(width, height);
  QPainter painter(&scratch_);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setPen(QPen(Qt::white, 1));
  painter.setFont(font_);
  painter.drawText(QPointF(x, baseline), text);
}

void PlainGlyphs::ClearScratch(int width, int height) {
  if (scratch_.width() < width || scratch_.height() < height) {
    scratch_ = QImage(std::max(width, scratch_.width()), std::max(height, scratch_.height()), QImage::Format_RGB32);
    if (scratch_.isNull()) throw std::bad_alloc();  // Qt's way of saying it had no memory
  }
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(scratch_.scanLine(y));
    std::fill(row, row + width, QRgb{0xFF000000});
  }
}

bool PlainGlyphs::CopyPixels(QPainter& painter, int x, int baseline, std::string_view line, const QRect& clip) {
  QPaintDevice* device = painter.device();
  if (pixelSize_ > kMaxCopiedSize || device->devType() != QInternal::Image) return false;
  auto& image = static_cast<QImage&>(*device);
  const QPen& pen = painter.pen();
  const QColor colour = pen.color();
  if (image.format() != QImage::Format_RGB32 || colour.alpha() != 255 || image.devicePixelRatio() != 1.0 ||
      !painter.deviceTransform().isIdentity() || painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
      painter.opacity() != 1.0 || pen.style() == Qt::NoPen) {
    return false;
  }
  const QRect cut = clip & image.rect();
  if (cut.isEmpty()) return true;
  const int cutLeft = cut.left(), cutTop = cut.top(), cutRight = cut.right() + 1, cutBottom = cut.bottom() + 1;
  // A glyph's pixels lie within twice its room of the baseline (DrawnAlone's
  // cell): a line wholly above or below the cut shows nothing.
  const int reach = 2 * (pixelSize_ + 4);
  if (baseline + reach <= cutTop || baseline - reach >= cutBottom) return true;
  const std::int64_t start = std::int64_t{x} * 64;
  // The glyphs that can reach the cut (every later one lies past it), with
  // their places: all copyable, or Qt draws the whole text.
  placed_.clear();
  for (std::int64_t position = start; placed_.size() < line.size() && (position >> 6) - (pixelSize_ + 4) < cutRight;) {
    const auto code = static_cast<unsigned char>(line[placed_.size()]);
    const std::uint32_t packed = PackedOf(code, static_cast<std::size_t>(position & 63));
    if (!packed) return false;
    placed_.push_back({packed, position >> 6});  // floor, as Qt places a glyph
    position = After(position, code, start);
  }
  // A glyph's pixels go in whole where its box lies inside the cut (nearly
  // always), run by run cut to it otherwise.
  const QRgb rgb = colour.rgb();
  const qsizetype bytesPerLine = image.bytesPerLine();
  uchar* bits = image.bits();
  for (const PlacedShape& placed : placed_) {
    const std::int64_t pixel = placed.pixel;
    const std::int16_t* shape = packed_.data() + placed.packed;
    const std::int16_t top = shape[0], bottom = shape[1], left = shape[2], right = shape[3];
    const std::int16_t* runs = shape + kPackedHeader;
    const std::int16_t* end = runs + 3 * static_cast<std::size_t>(static_cast<std::uint16_t>(shape[4]));
    if (pixel + left >= cutLeft && pixel + right <= cutRight && baseline + top >= cutTop &&
        baseline + bottom <= cutBottom) {
      for (; runs != end; runs += 3) {
        auto* row = reinterpret_cast<QRgb*>(bits + (baseline + runs[0]) * bytesPerLine) + pixel;
        std::fill(row + runs[1], row + runs[2], rgb);
      }
      continue;
    }
    for (; runs != end; runs += 3) {
      const int y = baseline + runs[0];
      if (y < cutTop || y >= cutBottom) continue;
      const std::int64_t from = std::max<std::int64_t>(pixel + runs[1], cutLeft);
      const std::int64_t to = std::min<std::int64_t>(pixel + runs[2], cutRight);
      if (from >= to) continue;
      auto* row = reinterpret_cast<QRgb*>(bits + y * bytesPerLine);
      std::fill(row + from, row + to, rgb);
    }
  }
  return true;
}

// Whole or not at all: the room is made first, where memory may run out
// (the caches outlive a drawing that failed for it, and the next drawing
// copies from them); the entry then goes in without reallocating.
void PlainGlyphs::Pack(unsigned char code, std::size_t fraction, Shape& shape) {
  if (!packedAt_[code]) packedAt_[code] = std::make_unique<std::array<std::uint32_t, 64>>();
  if (shape.packed == 0) {
    const std::size_t at = std::max<std::size_t>(packed_.size(), 1);  // offset 0 stands for none
    // A glyph of at most kMaxCopiedSize pixels has a few hundred runs at most.
    const std::size_t needed = at + 5 + 3 * std::size_t{shape.count};
    if (packed_.capacity() < needed) packed_.reserve(std::max(needed, 2 * packed_.capacity()));
    if (packed_.empty()) packed_.push_back(0);
    packed_.insert(packed_.end(), {shape.top, shape.bottom, shape.left, shape.right,
                                   static_cast<std::int16_t>(static_cast<std::uint16_t>(shape.count))});
    for (std::uint32_t i = 0; i < shape.count; ++i) {
      const Run& run = runs_[shape.first + i];
      packed_.insert(packed_.end(), {run.dy, run.left, run.right});
    }
    shape.packed = static_cast<std::uint32_t>(at);
  }
  (*packedAt_[code])[fraction] = shape.packed;
}

const PlainGlyphs::Shape* PlainGlyphs::MakeShape(unsigned char code, std::size_t fraction) {
  if (!pixels_[code]) pixels_[code] = std::make_unique<Fractions>();
  Shape& shape = (*pixels_[code])[fraction];
  // A glyph many texts use (a whole sheet's) gets every fraction at once,
  // once a few have been asked for; a zoomed view's few, one by one.
  if (shape.state == kUnmade && pixelSize_ <= kMaxBatchedSize && ++asked_[code] > kAskedBeforeBatch) {
    DrawnAtEveryFraction(code);
  }
  if (shape.state == kUnmade) {
    const std::size_t before = runs_.size();
    try {
      Settle(code, fraction, shape, before, DrawnAlone(code, fraction, shape));
    } catch (...) {  // memory that ran out part-way: unmade, as it was
      runs_.resize(before);
      shape = Shape{};
      throw;
    }
  }
  return shape.state == kMade ? &shape : nullptr;
}

// Draws the glyph at each of the 64 fractions at once, each in a cell of
// its own as DrawnAlone would draw it alone, and keeps what each set: one
// painter and one clearing for all of them, where Qt's set-up per glyph
// would cost more than the drawing.
void PlainGlyphs::DrawnAtEveryFraction(unsigned char code) {
  const int margin = pixelSize_ + 4;
  const int cellWidth = 2 * margin + std::max(advance64_, advances64_[code]) / 64 + 1;
  const int cellHeight = 4 * margin;
  constexpr int kColumns = 8;
  const int width = kColumns * cellWidth, height = 64 / kColumns * cellHeight;
  ClearScratch(width, height);
  const auto cellOf = [&](std::size_t fraction) {
    return QRect(static_cast<int>(fraction % kColumns) * cellWidth, static_cast<int>(fraction / kColumns) * cellHeight,
                 cellWidth, cellHeight);
  };
  {
    QPainter painter(&scratch_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setPen(QPen(Qt::white, 1));
    if (glyphs_[code] == 0) {  // not plain: as drawText draws it alone
      painter.setFont(font_);
      const QString alone(QChar(static_cast<char16_t>(code)));
      for (std::size_t fraction = 0; fraction < 64; ++fraction) {
        const QRect cell = cellOf(fraction);
        painter.drawText(QPointF(cell.left() + margin + static_cast<qreal>(fraction) / 64, cell.top() + 2 * margin),
                         alone);
      }
    } else {
      QList<quint32> indexes(64, glyphs_[code]);
      QList<QPointF> positions;
      for (std::size_t fraction = 0; fraction < 64; ++fraction) {
        const QRect cell = cellOf(fraction);
        positions.append(
            QPointF(cell.left() + margin + static_cast<double>(fraction) / 64, cell.top() + 2 * margin));
      }
      QGlyphRun run;
      run.setRawFont(raw_);
      run.setGlyphIndexes(indexes);
      run.setPositions(positions);
      painter.drawGlyphRun(QPointF(0, 0), run);
    }
  }
  for (std::size_t fraction = 0; fraction < 64; ++fraction) {
    Shape& shape = (*pixels_[code])[fraction];
    if (shape.state != kUnmade) continue;  // made alone before
    const std::size_t before = runs_.size();
    shape = Shape{};
    shape.first = static_cast<std::uint32_t>(before);
    try {
      MakeFromCell(code, fraction, cellOf(fraction), margin, shape, before);
    } catch (...) {  // memory that ran out part-way: this one unmade, those before it whole
      runs_.resize(before);
      shape = Shape{};
      throw;
    }
  }
}

// The shape of the glyph at `fraction`, from its cell of the scratch image
// that DrawnAtEveryFraction drew; its runs start at `before`.
void PlainGlyphs::MakeFromCell(unsigned char code, std::size_t fraction, const QRect& cell, int margin, Shape& shape,
                               std::size_t before) {
  const bool made = ForEachDrawnRun(scratch_, cell, [&](int y, int left, int right) {
    AddRun(shape, y - 2 * margin, left - margin, right - margin);
  });
  if (made) {
    // Qt places aliased glyphs at a few fractions only: a shape the same
    // as one made before shares its runs, which keeps them few and close.
    for (std::size_t earlier = 0; earlier < fraction; ++earlier) {
      const Shape& other = (*pixels_[code])[earlier];
      if (other.state == kMade && other.count == shape.count &&
          std::equal(runs_.begin() + other.first, runs_.begin() + other.first + other.count, runs_.begin() + before,
                     [](const Run& a, const Run& b) { return a.dy == b.dy && a.left == b.left && a.right == b.right; })) {
        runs_.resize(before);
        shape.first = other.first;
        shape.packed = other.packed;
        break;
      }
    }
  }
  Settle(code, fraction, shape, before, made);
}

// A shape drawn: packed and made (only once whole), or a blend whose runs
// (from `before` on) go.
void PlainGlyphs::Settle(unsigned char code, std::size_t fraction, Shape& shape, std::size_t before, bool made) {
  if (made) {
    Pack(code, fraction, shape);
    shape.state = kMade;
  } else {
    runs_.resize(before);
    shape = Shape{};
    shape.state = kBlend;
  }
}

void PlainGlyphs::AddRun(Shape& shape, int dy, int left, int right) {
  const Run run{static_cast<std::int16_t>(dy), static_cast<std::int16_t>(left), static_cast<std::int16_t>(right)};
  if (shape.count == 0) shape.top = run.dy, shape.left = run.left, shape.right = run.right;
  shape.top = std::min(shape.top, run.dy);
  shape.bottom = static_cast<std::int16_t>(run.dy + 1);
  shape.left = std::min(shape.left, run.left);
  shape.right = std::max(shape.right, run.right);
  runs_.push_back(run);
  ++shape.count;
}

// Draws the glyph alone at the fraction, in white on black with the plot's
// painter settings, with room around it, and keeps what it set. False when a
// pixel is neither white nor black (a blend, which copying could not repeat)
// or the glyph reaches the edge of its room.
bool PlainGlyphs::DrawnAlone(unsigned char code, std::size_t fraction, Shape& shape) {
  const int margin = pixelSize_ + 4;
  const int width = 2 * margin + std::max(advance64_, advances64_[code]) / 64 + 1;
  const int height = 4 * margin;
  const int origin = margin, baseline = 2 * margin;
  if (glyphs_[code] == 0) {  // not plain: as drawText draws it alone
    DrawOnScratch(QString(QChar(static_cast<char16_t>(code))), origin + static_cast<qreal>(fraction) / 64, baseline,
                  width, height);
  } else {
    ClearScratch(width, height);
    QPainter painter(&scratch_);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setPen(QPen(Qt::white, 1));
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes({glyphs_[code]});
    run.setPositions({QPointF(origin + static_cast<double>(fraction) / 64, 0)});
    painter.drawGlyphRun(QPointF(0, baseline), run);
  }
  shape = Shape{};  // nothing of an earlier try that memory cut short
  shape.first = static_cast<std::uint32_t>(runs_.size());
  return ForEachDrawnRun(scratch_, width, height, [&](int y, int left, int right) {
    AddRun(shape, y - baseline, left - origin, right - origin);
  });
}

}  // namespace dwg
