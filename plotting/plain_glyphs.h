#pragma once

// Texts drawn without shaping each one anew. A plot draws up to millions of
// texts in one monospaced font; Qt's general path (itemizing, shaping, font
// copies, a glyph cache lookup per glyph) costs most of a picture's time,
// while in such a font a printable Latin-1 character has one glyph and one
// advance wherever it stands. A text of those characters is those glyphs an
// advance apart: the same glyphs at the same positions as drawText gives them,
// so the same pixels.
//
// On an image of its own pixels, in an opaque colour and a font of a plot's
// usual sizes, the glyphs' pixels are copied straight in: a glyph is drawn by
// Qt alone at each fraction of a pixel a text gives it (of 64), the first
// time, and the pixels it set are kept. Elsewhere the glyphs go to Qt as one
// glyph run.

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class QPainter;

namespace dwg {

class PlainGlyphs {
 public:
  // Null when `font` is not monospaced (or has no raw font): every text then
  // goes through drawText. Per thread: the result is this thread's.
  static PlainGlyphs* Of(const QFont& font);
  ~PlainGlyphs();

  // Draws `line` (Latin-1 bytes) with its baseline's left end at (x,
  // baseline), as painter.drawText(x, baseline, QString::fromLatin1(line))
  // would. `clip` is the painter's clip rectangle, or any rectangle holding
  // the device when it has none. False, having drawn
  // nothing, when the line holds a character without a plain glyph (a
  // control, a tab, a soft hyphen, one the font lacks): the caller draws it
  // as usual.
  bool Draw(QPainter& painter, int x, int baseline, std::string_view line, const QRect& clip);
  // Draws a line that Draw leaves to drawText (control bytes, characters
  // the font lacks) as drawText draws it, where its pixels can be copied:
  // each character as Qt draws it alone, kept per fraction of a pixel, an
  // advance of its own apart. Qt draws such a line character by character:
  // each control is a box or nothing, each missing character comes from a
  // fallback face, none of them touching the others (tried once per
  // character and face). False, having drawn nothing, where that is not so
  // (a tab, whose width depends on where it stands; a device whose pixels
  // are not ours to copy).
  bool DrawAnyByte(QPainter& painter, int x, int baseline, std::string_view line, const QRect& clip);
  // QFontMetrics::horizontalAdvance of the line, or -1 when it holds a
  // character without a plain glyph that is not yet known to be drawn apart
  // (DrawAnyByte): the width a text's box is measured by.
  int Width(std::string_view line) const;

 private:
  struct Run {
    std::int16_t dy, left, right;  ///< pixels [left, right) of the row dy below the baseline, from the glyph's pixel
  };
  // What one glyph sets at one fraction of a pixel: runs_[first, first + count).
  struct Shape {
    std::uint8_t state = 0;  ///< kUnmade, kMade, or kBlend: not copyable, the text goes to Qt
    std::uint32_t first = 0, count = 0;
    std::int16_t top = 0, bottom = 0, left = 0, right = 0;  ///< the runs' bounds, bottom and right past the last
    std::uint32_t packed = 0;  ///< where a made shape is in packed_
  };
  using Fractions = std::array<Shape, 64>;  ///< by position mod 1 pixel, in 64ths
  // What copying reads of a made shape, in one place: its bounds and run
  // count, then its runs (dy, left, right), all 16-bit. A text's glyphs are
  // copied from places all over the store: one small read each, not two.
  static constexpr std::size_t kPackedHeader = 5;  ///< top, bottom, left, right, count

  explicit PlainGlyphs(const QFont& font);
  bool CopyPixels(QPainter& painter, int x, int baseline, std::string_view line, const QRect& clip);
  // Whether Qt draws `code` as it draws it alone, whatever stands around it
  // (tried once); its advance is then advances64_[code].
  bool DrawnApart(unsigned char code);
  bool DrawnAsPieces(unsigned char code);
  // Where the character after `code`, standing at `position`, stands, in
  // 64ths of a pixel: an advance on, or, after a tab, at the next tab stop
  // from the line's `start`. Qt counts the stops passed in its fixed point,
  // whose division rounds to a 64th: a tab up to 1/128 of a stop before the
  // next one goes to the one after.
  std::int64_t After(std::int64_t position, unsigned char code, std::int64_t start) const {
    if (code != '\t') return position + advances64_[code];
    const std::int64_t stop = advances64_['\t'];
    const std::int64_t stops64 = ((position - start) * 64 + stop / 2) / stop;  // stops passed, in 64ths
    return start + ((stops64 >> 6) + 1) * stop;
  }
  // Draws `text` as drawText does, white on black, on the scratch image at
  // (x, baseline); the image is cleared first.
  void DrawOnScratch(const QString& text, qreal x, int baseline, int width, int height);
  // The scratch image's first `width` x `height` pixels black, grown to hold them.
  void ClearScratch(int width, int height);
  // The glyph's pixels at that fraction, drawn by Qt at first use; null when
  // they cannot be copied.
  // Where the shape is in packed_; 0 when its pixels cannot be copied.
  std::uint32_t PackedOf(unsigned char code, std::size_t fraction) {
    if (packedAt_[code]) {  // the glyph's pixels are nearly always made by now
      if (const std::uint32_t at = (*packedAt_[code])[fraction]) return at;
    }
    const Shape* shape = MakeShape(code, fraction);
    return shape ? shape->packed : 0;
  }
  // Notes a shape just made, in packed_ (a shape sharing another's runs
  // shares its place there too).
  void Pack(unsigned char code, std::size_t fraction, Shape& shape);
  const Shape* MakeShape(unsigned char code, std::size_t fraction);
  bool DrawnAlone(unsigned char code, std::size_t fraction, Shape& shape);
  void DrawnAtEveryFraction(unsigned char code);
  void MakeFromCell(unsigned char code, std::size_t fraction, const QRect& cell, int margin, Shape& shape,
                    std::size_t before);
  void Settle(unsigned char code, std::size_t fraction, Shape& shape, std::size_t before, bool made);
  void AddRun(Shape& shape, int dy, int left, int right);

  QFont font_;
  QRawFont raw_;
  int pixelSize_ = 0;
  std::int32_t advance64_ = 0;  ///< the advance in 64ths of a pixel, as Qt's positions have it
  std::array<quint32, 256> glyphs_{};  ///< by Latin-1 code; 0 where the character is not plain
  // By Latin-1 code, for the others: unknown until first met, then whether
  // Qt draws it apart from its neighbours, and its advance in 64ths.
  enum class Apart : std::uint8_t { Unknown, Yes, No };
  std::array<Apart, 256> apart_{};
  std::array<std::int32_t, 256> advances64_{};
  std::array<std::uint8_t, 256> asked_{};  ///< fractions made one by one, up to kAskedBeforeBatch
  std::array<std::unique_ptr<Fractions>, 256> pixels_;  ///< made at first use
  std::vector<Run> runs_;  ///< of every shape made
  std::vector<std::int16_t> packed_;  ///< every made shape as copying reads it; from 1 (0 is none)
  std::array<std::unique_ptr<std::array<std::uint32_t, 64>>, 256> packedAt_;  ///< by code and fraction
  struct PlacedShape {
    std::uint32_t packed;  ///< in packed_, which may move while a line is placed
    std::int64_t pixel;    ///< where its origin falls
  };
  std::vector<PlacedShape> placed_;  ///< the line being copied
  QImage scratch_;         ///< where a glyph is drawn alone
  QGlyphRun run_;
  QList<quint32> indexes_;
  QList<QPointF> positions_;
};

}  // namespace dwg
