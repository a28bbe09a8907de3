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

// For drawing on several threads (dwg2pads): called once on the main thread,
// after the QGuiApplication and before any other thread draws. Qt's font
// database is filled here, the faces of the text and axis fonts are found,
// and their files are read whole: Qt makes those faces from these bytes from
// then on, so a thread that draws opens no font file (Qt's faces and font
// caches are per thread). The text font's whole-sheet sizes are measured
// here once. Afterwards every thread's face for a plot font is checked
// against the one found here: TextFont, AxisFont and RequirePlotFace throw
// a Failure rather than draw in another face. Throws a Failure naming
// the cause when a face cannot be found or read. Where no font is installed
// at all nothing changes: texts are Qt's empty boxes, as before.
void PreparePlotFonts();

// Makes this thread's faces of the axis font and of the text font at every
// whole-sheet size, as a thread that draws is about to: Qt makes each
// thread's faces on that thread, and asks fontconfig about each as it makes
// it. A worker calls it before any worker draws, so that those look-ups
// happen while memory is to spare (a zoomed view's larger sizes, and the
// faces Qt falls back on for characters the plot's faces lack, are still
// made as they come, from memory). Does nothing unless PreparePlotFonts found
// the faces; throws a Failure as TextFont does.
void WarmPlotFonts();

// Throws a Failure when PreparePlotFonts found the plot's faces and
// `font`, a plot font (a copy for a device included), is drawn on this
// thread in another face. Does nothing for other fonts.
void RequirePlotFace(const QFont& font);

}  // namespace dwg
