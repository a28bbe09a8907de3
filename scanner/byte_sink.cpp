/*
 * Copies the lines, each with its CR LF, into a piece written out whenever it reaches 1 << 20
 * bytes, then writes the remainder.
 */
#include "scanner/byte_sink.h"

namespace dwg {

void WriteLines(const ByteLines& lines, ByteSink& sink) {
  constexpr std::size_t kPiece = 1 << 20;
  std::string piece;
  piece.reserve(kPiece + 4096);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    piece.append(lines[i]);
    piece.append(kLineEnd);
    if (piece.size() >= kPiece) {
      sink.Write(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) sink.Write(piece);
}

}  // namespace dwg
