#pragma once

// Slanted segments drawn from kept pixels. A segment between whole pixels
// covers the same pixels wherever it lies, only shifted, so the pixels Qt
// sets for one segment of a given run, rise and pen serve every other one:
// drawings repeat a few slants thousands of times. A slant seen once is left
// to Qt; from its second segment on, its pixels are kept and copied.

#include <QImage>
#include <QRect>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace dwg {

class SegmentShapes {
 public:
  // Sets the pixels of the segment from (x0, y0) to (x1, y1), as a square-
  // capped solid pen `width` (1 or 2) pixels wide in `rgb` draws it with
  // antialiasing off. False, having drawn nothing, when its slant has no kept
  // pixels (yet) or it reaches the image's edge: the caller draws it through Qt.
  bool Fill(QImage& image, QRgb rgb, int width, int x0, int y0, int x1, int y1);

 private:
  struct Run {
    std::int32_t dy, left, right;  ///< pixels [left, right) of row y0 + dy, from x0
  };
  struct Shape {
    bool tried = false;  ///< seen a second time, and kept if it could be
    bool kept = false;
    std::uint32_t first = 0, count = 0;  ///< runs_[first, first + count)
    QRect bounds;                        ///< of the runs, from (x0, y0)
  };
  bool Keep(int width, int dx, int dy, Shape& shape);

  std::unordered_map<std::uint64_t, Shape> shapes_;
  // The slants last found, by a few bits of their key: a drawing repeats a
  // handful, and a lookup in shapes_ costs more than copying a short one.
  std::array<std::pair<std::uint64_t, Shape*>, 64> recent_{};
  std::vector<Run> runs_;
};

}  // namespace dwg
