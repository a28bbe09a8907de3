#pragma once

#include <QColor>

namespace dwg {

// The colours of a picture: the window's white on black with a yellow ring,
// or black on white for paper (no ring, grey axes and grid).
struct PlotColours {
  QColor background;
  QColor border;  ///< the one-pixel ring; the background's colour leaves it out
  QColor ink;     ///< lines, outlines and texts
  QColor axis;    ///< axes, ticks, labels and grid

  // The sheet's edge, where a view reaches past it: the ring's colour, or
  // the axes' where there is no ring.
  QColor SheetEdge() const { return border != background ? border : axis; }

  static PlotColours Screen() { return {Qt::black, QColor(255, 255, 0), QColor(255, 255, 255), QColor(255, 255, 255)}; }
  static PlotColours Paper() { return {Qt::white, Qt::white, Qt::black, QColor(128, 128, 128)}; }
};

}  // namespace dwg
