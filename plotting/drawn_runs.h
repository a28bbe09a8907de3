#pragma once

// What Qt set when it drew one thing alone in white on black: the runs of
// white pixels, row by row. The plain glyphs and the kept slants both copy
// such runs instead of asking Qt again.

#include <QImage>

namespace dwg {

// Calls perRun(y, left, right) for each run [left, right) of white pixels in
// row y of the first `width` x `height` pixels of `scratch`, top to bottom.
// False as soon as a pixel is neither white nor black (a blend, which copying
// could not repeat) or a run touches the edge of that area (the thing drawn
// may not have fitted).
template <typename PerRun>
bool ForEachDrawnRun(const QImage& scratch, int width, int height, PerRun&& perRun) {
  const QRgb white = 0xFFFFFFFF, black = 0xFF000000;
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
    for (int x = 0; x < width;) {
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

}  // namespace dwg
