#pragma once

// Where windows and the paint box sit, in pixels at 96 dpi. Plain values: the
// build settings hold them without needing any widget.

namespace dwg {

// A top-level window's outer frame on the screen.
struct WindowPlace {
  int left = 0;
  int top = 0;
  int width = 0;   ///< outer size, frame included
  int height = 0;
};

// The paint box in its window's client area.
struct PaintBoxPlace {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PaintBoxPlace&) const = default;
};

}  // namespace dwg
