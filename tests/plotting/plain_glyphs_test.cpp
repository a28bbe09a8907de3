// Texts drawn through their plain glyphs against the same texts through
// QPainter::drawText: every pixel the same, for every size a plot uses.

#include "plotting/plain_glyphs.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <random>

#include "plotting/fonts.h"

namespace dwg {
namespace {

// Printable Latin-1 and a few of every other kind of byte, the odd '|' too.
QString RandomLine(std::mt19937& random, int length) {
  QString line;
  for (int i = 0; i < length; ++i) {
    const unsigned code = random() % 10 == 0 ? random() % 256 : 0x20 + random() % 0x5F + (random() % 3 == 0 ? 0x80 : 0);
    line += QChar(static_cast<char16_t>(code > 0xFF ? 0xFF : code));
  }
  return line;
}

struct Placed {
  int x, baseline;
  QString line;
};

// How a test draws its texts: all through drawText, or through Draw where
// it can (the rest through drawText), or through DrawAnyByte too.
enum class Way { DrawText, Plain, PlainOrAnyByte };

// The texts drawn on a picture in one colour, cut at `clip` when it is
// given. `counted` counts the texts Draw drew (Plain) or DrawAnyByte drew
// (PlainOrAnyByte).
QImage Drawn(const QFont& font, const std::vector<Placed>& texts, const QColor& colour, Way way,
             const std::optional<QRect>& clip, int* counted = nullptr) {
  QImage image(300, 120, QImage::Format_RGB32);
  image.fill(QColor(20, 40, 60));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setPen(QPen(colour, 2));
  painter.setFont(font);
  if (clip) painter.setClipRect(*clip);
  PlainGlyphs* glyphs = PlainGlyphs::Of(font);
  for (const Placed& text : texts) {
    const std::string bytes = text.line.toLatin1().toStdString();
    const QRect cut = clip.value_or(image.rect());
    if (way != Way::DrawText && glyphs) {
      if (glyphs->Draw(painter, text.x, text.baseline, bytes, cut)) {
        if (way == Way::Plain && counted) ++*counted;
        continue;
      }
      if (way == Way::PlainOrAnyByte && glyphs->DrawAnyByte(painter, text.x, text.baseline, bytes, cut)) {
        if (counted) ++*counted;
        continue;
      }
    }
    painter.drawText(text.x, text.baseline, text.line);
  }
  return image;
}

TEST(PlainGlyphs, DrawEveryPixelAsDrawTextDoes) {
  std::mt19937 random(11);
  int plainTexts = 0;
  // Every cell height of a whole sheet, and zoomed sizes both sides of the
  // largest whose pixels are copied.
  std::vector<int> cells;
  for (int cell = 1; cell <= 40; ++cell) cells.push_back(cell);
  for (const int cell : {64, 90, 100, 110, 130, 200}) cells.push_back(cell);
  for (const int cell : cells) {
    SCOPED_TRACE(cell);
    const QFont font = TextFont(cell);
    std::vector<Placed> texts;
    QString all;  // every character once
    for (int code = 0x20; code <= 0xFF; ++code) all += QChar(static_cast<char16_t>(code));
    texts.push_back({-5, 20, all.left(0x5F)});
    texts.push_back({3, 60, all.mid(0x80)});
    for (int i = 0; i < 60; ++i) {  // anywhere, past each edge too
      texts.push_back({static_cast<int>(random() % 360) - 40, static_cast<int>(random() % 180) - 30,
                       RandomLine(random, static_cast<int>(random() % 40))});
    }
    for (const std::optional<QRect>& clip : {std::optional<QRect>(), std::optional<QRect>(QRect(17, 9, 200, 77))}) {
      for (const QColor& colour : {QColor(Qt::white), QColor(0, 200, 255)}) {
        const QImage expected = Drawn(font, texts, colour, Way::DrawText, clip);
        const QImage drawn = Drawn(font, texts, colour, Way::Plain, clip, &plainTexts);
        ASSERT_TRUE(drawn == expected) << "clip " << clip.has_value();
      }
    }
  }
  EXPECT_GT(plainTexts, 1000);  // most texts went the plain way
}

TEST(PlainGlyphs, LinesOfAnyByteAreDrawnAsDrawTextDrawsThem) {
  std::mt19937 random(13);
  int copied = 0, measured = 0;
  for (int cell = 1; cell <= 72; cell += cell < 40 ? 1 : 8) {
    SCOPED_TRACE(cell);
    const QFont font = TextFont(cell);
    std::vector<Placed> texts;
    QString all;  // every byte once, a tab among them
    for (int code = 1; code <= 0xFF; ++code) all += QChar(static_cast<char16_t>(code));
    texts.push_back({-5, 20, all.left(0x7F)});
    texts.push_back({3, 60, all.mid(0x7F)});
    for (int i = 0; i < 60; ++i) {  // anywhere, past each edge too; tabs, controls and missing characters
      QString line;
      for (int k = static_cast<int>(random() % 40); k > 0; --k) {
        const unsigned code = random() % 6 == 0 ? '\t' : 1 + random() % 255;
        line += QChar(static_cast<char16_t>(code));
      }
      texts.push_back({static_cast<int>(random() % 360) - 40, static_cast<int>(random() % 180) - 30, line});
    }
    for (const std::optional<QRect>& clip : {std::optional<QRect>(), std::optional<QRect>(QRect(17, 9, 200, 77))}) {
      for (const QColor& colour : {QColor(Qt::white), QColor(0, 200, 255)}) {
        const QImage expected = Drawn(font, texts, colour, Way::DrawText, clip);
        const QImage drawn = Drawn(font, texts, colour, Way::PlainOrAnyByte, clip, &copied);
        ASSERT_TRUE(drawn == expected) << "clip " << clip.has_value();
      }
    }
    // Once drawn, such lines are measured without Qt, as the font metrics
    // measure them (tabs, and U+009C, where the metrics stop).
    QImage device(10, 10, QImage::Format_RGB32);
    const QFontMetrics metrics(font, &device);
    for (const Placed& text : texts) {
      const int width = PlainGlyphs::Of(font)->Width(text.line.toLatin1().toStdString());
      if (width < 0) continue;
      ++measured;
      ASSERT_EQ(width, metrics.horizontalAdvance(text.line)) << text.line.toStdString();
    }
    // A tab a fraction of a pixel short of a stop, every fraction: Qt's
    // fixed point sends the nearest ones on to the stop after.
    for (int before = 0; before < 200; ++before) {
      const QString line = QString(before, QLatin1Char('M')) + QLatin1Char('\t') + QLatin1Char('M');
      ASSERT_EQ(PlainGlyphs::Of(font)->Width(line.toStdString()), metrics.horizontalAdvance(line)) << before;
    }
  }
  EXPECT_GT(copied, 4000);  // most lines with other bytes were copied too
  EXPECT_GT(measured, 2000);
}

TEST(PlainGlyphs, MeasureLinesAsTheFontMetricsDo) {
  std::mt19937 random(12);
  QImage image(10, 10, QImage::Format_RGB32);
  int measured = 0;
  for (int cell = 1; cell <= 300; cell += cell < 40 ? 1 : 37) {
    const QFont font = TextFont(cell);
    const QFontMetrics metrics(font, &image);
    const PlainGlyphs* glyphs = PlainGlyphs::Of(font);
    ASSERT_NE(glyphs, nullptr);
    for (int i = 0; i < 40; ++i) {
      const std::string line = RandomLine(random, static_cast<int>(random() % 400)).toLatin1().toStdString();
      const int width = glyphs->Width(line);
      if (width < 0) continue;
      ++measured;
      ASSERT_EQ(width, metrics.horizontalAdvance(QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()))))
          << "cell " << cell << ": " << line;
    }
  }
  EXPECT_GT(measured, 100);
}

TEST(PlainGlyphs, LeaveLinesWithOtherCharactersToDrawText) {
  QImage image(50, 20, QImage::Format_RGB32);
  QPainter painter(&image);
  PlainGlyphs* glyphs = PlainGlyphs::Of(TextFont(12));
  ASSERT_NE(glyphs, nullptr);
  for (const std::string line : {"A\tB", "x\x01y", "\xAD", "\x85", "\x7F"}) {
    EXPECT_FALSE(glyphs->Draw(painter, 0, 10, line, image.rect())) << line;
  }
  EXPECT_TRUE(glyphs->Draw(painter, 0, 10, "AB \xE9", image.rect()));
  EXPECT_EQ(PlainGlyphs::Of(AxisFont()), nullptr);  // not monospaced
}

}  // namespace
}  // namespace dwg
