/*
 * Maps kept elements to PADS numbers, reading the shared fields a and b by kind: offsets for a
 * line, width and height for an outline, height and rotation for a text.
 */
#include "pads/pads_mapping.h"

#include <algorithm>

namespace dwg {

LinePiece PieceOf(const DecodedElement& e, std::int32_t sheetSizeY) {
  const std::int32_t ox = e.x * PadsScale;
  const std::int32_t oy = (sheetSizeY - e.y) * PadsScale;
  if (e.kind == ElementKind::Component) {
    return {.recordIndex = e.recordIndex, .ox = ox, .oy = oy, .a = e.a * PadsScale, .b = e.b * PadsScale,
            .closed = true};
  }
  // Every kind but Component ends up here, so callers must keep texts out.
  return {.recordIndex = e.recordIndex, .ox = ox, .oy = oy, .a = (e.x + e.a) * PadsScale - ox,
          .b = (sheetSizeY - (e.y + e.b)) * PadsScale - oy, .closed = false};
}

TextItem TextItemOf(const DecodedElement& e, std::int32_t sheetSizeY) {
  const std::int32_t h = e.a;
  return {.x = e.x * PadsScale, .y = (sheetSizeY - e.y - h) * PadsScale, .rotation = e.b, .height = h * PadsScale};
}

std::string PadsText(std::string text) {
  ReplaceLineBreaks(text);
  return text;
}

}  // namespace dwg
