#include "view/plot_fonts.h"

#include <QFontMetrics>
#include <QStringList>
#include <map>

namespace dwg {
namespace {

QFont PixelFont(const char* family, QFont::StyleHint hint, int pixelSize) {
  QFont font(QString::fromLatin1(family));
  font.setStyleHint(hint);
  font.setPixelSize(pixelSize);
  font.setStyleStrategy(QFont::NoAntialias);  // crisp pixels, as on the original surface
  return font;
}

}  // namespace

QFont AxisFont() { return PixelFont("Arial", QFont::SansSerif, 11); }

QFont FormFont() {
  // Where "MS Sans Serif" is missing, Arial's metric twin comes closest in width.
  QFont font = PixelFont("MS Sans Serif", QFont::SansSerif, 11);
  font.setFamilies(QStringList{QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  return font;
}

QFont TextFont(int cellHeight) {
  static std::map<int, QFont> fonts;  // a scan asks for a handful of sizes, millions of times
  const auto found = fonts.find(cellHeight);
  if (found != fonts.end()) return found->second;
  QFont best = PixelFont("Courier New", QFont::TypeWriter, 1);
  for (int pixels = 1; pixels <= std::max(cellHeight, 1); ++pixels) {
    QFont candidate = PixelFont("Courier New", QFont::TypeWriter, pixels);
    if (QFontMetrics(candidate).height() > cellHeight) break;
    best = candidate;
  }
  best.setFixedPitch(true);
  return fonts.emplace(cellHeight, best).first->second;
}

}  // namespace dwg
