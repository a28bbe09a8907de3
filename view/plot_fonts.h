#pragma once

#include <QFont>

namespace dwg {

// The axis font: "Arial" at 8 points (11 pixels at 96 dpi); a plain
// sans-serif face of that size where Arial is missing.
QFont AxisFont();

// "Courier New", or a fixed-pitch face, whose character cell (internal
// leading included) is at most `cellHeight` pixels high, as close as it gets.
QFont TextFont(int cellHeight);

// The window font: "MS Sans Serif" at 8 points, a plain sans-serif face where missing.
QFont FormFont();

}  // namespace dwg
