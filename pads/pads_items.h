#pragma once

// The PADS items as numbers, and the one place their lines are formatted,
// straight into the file's buffer as it is written.

#include <cstdint>
#include <string>
#include <string_view>

namespace dwg {

// Formatted lines go to a file's sink in pieces of about this many bytes.
inline constexpr std::size_t kPadsWritePiece = 1 << 16;

// A piece under *LINES*: an open two-point line or a closed five-point outline.
struct LinePiece {
  std::int32_t recordIndex = 0;
  std::int32_t ox = 0, oy = 0;  ///< origin, PADS units
  std::int32_t a = 0, b = 0;    ///< open: the second point from the origin; closed: width and height
  bool closed = false;
};

// An item under *TEXT*: its position line, then its text line.
struct TextItem {
  std::int32_t x = 0, y = 0, rotation = 0, height = 0;  ///< PADS units, but the rotation
};

// Appends the piece's lines (4 or 7), each followed by CR LF: the one place
// they are formatted.
void AppendPieceText(const LinePiece& piece, std::string& out);
// Appends a text item's two lines, its position and `text` (a text's bytes)
// as the PADS file holds it, each followed by CR LF: the one place they are
// formatted.
void AppendTextItemText(const TextItem& item, std::string_view text, std::string& out);

// Writes the CR and LF bytes of `text` from `from` on as "?": a line break
// there would split the item and let a drawing's text forge lines of the
// PADS file. The one place the rule is kept (PadsText, AppendTextItemText).
void ReplaceLineBreaks(std::string& text, std::size_t from = 0);

}  // namespace dwg
