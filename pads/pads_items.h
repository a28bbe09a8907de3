#pragma once

// The PADS items of one scan, kept as numbers and text bytes rather than as
// formatted lines: a fifth of the memory, and formatted once, straight into
// the file as it is written. The lines are those of the PADS file, each
// without its line end.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/byte_lines.h"
#include "scanner/byte_sink.h"
#include "scanner/text_place.h"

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
  TextPlace text;                                       ///< in the list's text bytes
};

// Appends the piece's lines (4 or 7), each followed by CR LF: the one place
// they are formatted.
void AppendPieceText(const LinePiece& piece, std::string& out);
// Appends a text item's two lines, its position and `text` as the PADS file
// holds it, each followed by CR LF: the one place they are formatted.
void AppendTextItemText(const TextItem& item, std::string_view text, std::string& out);

class PadsLineItems {
 public:
  void Add(const LinePiece& piece);
  std::size_t size() const { return lines_; }  ///< lines, as the file has them
  bool empty() const { return pieces_.empty(); }
  std::string operator[](std::size_t line) const;  ///< for tests and tools; the writer streams
  const std::vector<LinePiece>& Pieces() const { return pieces_; }

 private:
  std::vector<LinePiece> pieces_;
  std::size_t lines_ = 0;
};

class PadsTextItems {
 public:
  // `text` as the PADS file holds it (PadsText).
  void Add(const TextItem& item, std::string_view text);
  std::size_t size() const { return items_.size() * 2; }
  bool empty() const { return items_.empty(); }
  std::string operator[](std::size_t line) const;
  const std::vector<TextItem>& Items() const { return items_; }
  std::string_view Text(const TextItem& item) const {
    return item.text.In(texts_);
  }

 private:
  std::vector<TextItem> items_;
  std::string texts_;
};

// Writes the lines of each list followed by CR LF, formatted in pieces of
// about 64 KiB.
void WriteLines(const PadsTextItems& items, ByteSink& sink);
void WriteLines(const PadsLineItems& items, ByteSink& sink);

}  // namespace dwg
