#pragma once

// The faces and sizes of the windows and of the plot, in pixels at 96 dpi.
// Where a named face is missing, fontconfig's nearest stand-in is used
// (Liberation Sans for Arial, Liberation Mono for Courier New).

#include <QFont>

namespace dwg {

// A window's face at 8 points (11 pixels).
QFont WindowFont(const char* family, QFont::StyleHint hint);

// The windows' own font: "MS Sans Serif" at 8 points; where it is missing,
// Arial's metric twin, which comes closest in width.
QFont FormFont();

// The axis font: "Arial" at 8 points, without antialiasing like all plot text.
QFont AxisFont();

// "Courier New", or a fixed-pitch face, whose character cell (internal
// leading included) is at most `cellHeight` pixels high, as close as it gets.
QFont TextFont(int cellHeight);

}  // namespace dwg
