#pragma once

// A drawing as a KiCad schematic, in the S-expression format of KiCad 6
// ("(kicad_sch (version 20211123) ..."), which KiCad 6 to 9 open:
//
// - one drawing unit is 50 mils (1.27 mm), the PADS file's scale; y grows
//   downwards in both, so points keep their place;
// - the page is a user page that holds the sheet and every item right of
//   and below its corner, with room for KiCad's frame and title block, each
//   side kept within what KiCad takes (25.4 mm to 3048 mm): items farther
//   lie past the page's edge at their own places;
// - lines and component outlines are graphic lines (an outline as its four
//   sides), solid: the drawing's line style has no documented look, and the
//   picture draws every line solid;
// - a text is a text item whose capitals start at its point (as the window
//   draws it: below and right of the point; a text of 90 KiCad reads
//   upwards from it, its capitals right of it), its height in drawing units
//   as its size, its rotation in degrees;
//   '|' starts a new line, KiCad's own line pitch apart; bytes are Latin-1
//   in UTF-8, a control byte is U+FFFD but CR, LF and form feed, which are
//   left out;
// - items keep file order, each with a UUID from the drawing's values and its
//   record, the same on every run.

#include "elements/decoded_elements.h"
#include "scanner/byte_sink.h"

namespace dwg {

void WriteKicadSchematic(const DecodedElements& items, ByteSink& sink);

// How many texts the file shows otherwise than their bytes, and whether the
// sheet has a side outside what a KiCad page takes.
struct KicadFileLosses {
  std::uint64_t textsChanged = 0;
  bool pageLimited = false;
};
KicadFileLosses KicadLossesOf(const DecodedElements& items);

// Millimetres of a length in drawing units: "12.7", "-1.27", "0".
std::string KicadMillimetres(std::int64_t units);
// A text's string as the file holds it, quotes included.
std::string KicadString(std::string_view bytes);

}  // namespace dwg
