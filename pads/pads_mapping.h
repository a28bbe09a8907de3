#pragma once

// How a decoded element becomes a PADS item. A drawing point (x, y) becomes
// the PADS point (x * PadsScale, (SheetSizeY - y) * PadsScale): scaled, and
// flipped so that y grows upwards from the bottom of the sheet.

#include <cstdint>
#include <string>

#include "elements/decoded_elements.h"
#include "pads/pads_items.h"

namespace dwg {

inline constexpr std::int32_t PadsScale = 50;  ///< PADS units per drawing unit

// A line as an open two-point piece NAME<recordIndex>, a component outline
// as a closed five-point one.
LinePiece PieceOf(const DecodedElement& lineOrOutline, std::int32_t sheetSizeY);
// A text's position line; its text line is PadsText of its bytes.
TextItem TextItemOf(const DecodedElement& text, std::int32_t sheetSizeY);

// A text as the PADS file holds it: CR and LF bytes are written as "?"
// (ReplaceLineBreaks).
std::string PadsText(std::string text);

}  // namespace dwg
