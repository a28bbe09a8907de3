#pragma once

// How a byte of a drawing's text shows, in the picture and in every output
// that holds texts as characters (the SVG and PDF documents, the KiCad
// schematic, the report's list): the one rule they all follow.

namespace dwg {

enum class TextByteShown {
  Itself,     ///< the byte read as Latin-1
  LineBreak,  ///< '|': the text goes on on the next line
  Nothing,    ///< CR, LF and form feed: the picture draws nothing for them
  Box,        ///< any other control (C0 but tab, DEL, C1): the font's empty box, U+FFFD where a character must stand
};

// C0 controls, DEL and the C1 controls: bytes with no glyph of their own.
constexpr bool IsControlByte(unsigned char byte) { return byte < 0x20 || (byte >= 0x7F && byte <= 0x9F); }

constexpr TextByteShown HowTextByteShows(unsigned char byte) {
  if (byte == '|') return TextByteShown::LineBreak;
  if (byte == '\r' || byte == '\n' || byte == '\f') return TextByteShown::Nothing;
  if (byte != '\t' && IsControlByte(byte)) return TextByteShown::Box;
  return TextByteShown::Itself;
}

}  // namespace dwg
