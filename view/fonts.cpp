#include "view/fonts.h"

#include <QFontMetrics>
#include <QStringList>
#include <map>

namespace dwg {
namespace {

QFont PixelFont(const char* family, QFont::StyleHint hint, int pixelSize) {
  QFont font(QString::fromLatin1(family));
  font.setStyleHint(hint);
  font.setPixelSize(pixelSize);
  return font;
}

// Plot text is drawn in crisp pixels, as on the original surface.
QFont PlotFont(const char* family, QFont::StyleHint hint, int pixelSize) {
  QFont font = PixelFont(family, hint, pixelSize);
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

}  // namespace

QFont WindowFont(const char* family, QFont::StyleHint hint) { return PixelFont(family, hint, 11); }

QFont FormFont() {
  QFont font = WindowFont("MS Sans Serif", QFont::SansSerif);
  font.setFamilies(QStringList{QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  return font;
}

QFont AxisFont() { return PlotFont("Arial", QFont::SansSerif, 11); }

QFont TextFont(int cellHeight) {
  // A scan asks for a handful of sizes, millions of times; one cache per
  // thread, as batch workers draw at once.
  thread_local std::map<int, QFont> fonts;
  const auto found = fonts.find(cellHeight);
  if (found != fonts.end()) return found->second;
  QFont best = PlotFont("Courier New", QFont::TypeWriter, 1);
  const auto fits = [&](int pixels) {
    return QFontMetrics(PlotFont("Courier New", QFont::TypeWriter, pixels)).height() <= cellHeight;
  };
  if (cellHeight <= 64) {  // the sizes of the whole-sheet picture: one by one, as always
    for (int pixels = 1; pixels <= std::max(cellHeight, 1) && fits(pixels); ++pixels) {
      best = PlotFont("Courier New", QFont::TypeWriter, pixels);
    }
  } else {  // a zoomed view's: the largest size that fits, by halving
    int low = 1, high = cellHeight;
    while (low < high) {
      const int middle = (low + high + 1) / 2;
      if (fits(middle)) low = middle;
      else high = middle - 1;
    }
    best = PlotFont("Courier New", QFont::TypeWriter, low);
  }
  best.setFixedPitch(true);
  return fonts.emplace(cellHeight, best).first->second;
}

}  // namespace dwg
