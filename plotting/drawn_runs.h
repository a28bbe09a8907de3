#pragma once

// What Qt set when it drew one thing alone in white on black: the runs of
// white pixels, row by row. The plain glyphs and the kept slants both copy
// such runs instead of asking Qt again.

#include <QImage>

namespace dwg {

// Calls perRun(y, left, right) for each run [left, right) of white pixels in
// row y of `area` of `scratch`, top to bottom, counted from the area's top
// left. False as soon as a pixel is neither white nor black (a blend, which
// copying could not repeat) or a run touches the edge of the area (the thing
// drawn may not have fitted).
template <typename PerRun>
bool ForEachDrawnRun(const QImage& scratch, const QRect& area, PerRun&& perRun) {
  const QRgb white = 0xFFFFFFFF, black = 0xFF000000;
  const int width = area.width(), height = area.height();
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(area.top() + y)) + area.left();
    for (int x = 0; x < width;) {
      // Nearly all of the area is black: eight pixels at a time, in a loop
      // the compiler makes wide.
      for (; x + 8 <= width; x += 8) {
        QRgb lit = 0;
        for (int k = 0; k < 8; ++k) lit |= row[x + k] ^ black;
        if (lit) break;
      }
      if (x == width) break;
      if (row[x] == black) {
        ++x;
        continue;
      }
      const int left = x;
      while (x < width && row[x] == white) ++x;
      if (x == left || left == 0 || x == width || y == 0 || y == height - 1) return false;
      perRun(y, left, x);
    }
  }
  return true;
}

// The same over the first `width` x `height` pixels.
template <typename PerRun>
bool ForEachDrawnRun(const QImage& scratch, int width, int height, PerRun&& perRun) {
  return ForEachDrawnRun(scratch, QRect(0, 0, width, height), std::forward<PerRun>(perRun));
}

}  // namespace dwg
