#pragma once

// TrueType fonts as a PDF embeds them: only the outlines a document uses.

#include <QByteArray>
#include <QRawFont>
#include <cstdint>
#include <set>
#include <string>

namespace dwg {

// A face's numbers from its own tables, in font units.
struct TrueTypeFace {
  bool outlines = false;  ///< TrueType outlines ('glyf'), which a PDF can embed as they are
  int unitsPerEm = 1000;
  int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  int ascender = 0, descender = 0, capHeight = 0;
  double italicAngle = 0;
  bool fixedPitch = false;
  std::string postScriptName;  ///< letters, digits and '-' only; never empty
  QByteArray advances;         ///< 'hmtx'
  int longMetrics = 0;         ///< of 'hhea'

  int Advance(std::uint32_t glyph) const;  ///< font units
};

TrueTypeFace ReadTrueTypeFace(const QRawFont& font);

// The face as a TrueType file holding the outlines of `glyphs` (and of the
// glyphs they are built from) and no others; glyph numbers stay as they are.
// Empty when the face has no TrueType outlines.
std::string SubsetTrueType(const QRawFont& font, const std::set<std::uint32_t>& glyphs);

}  // namespace dwg
