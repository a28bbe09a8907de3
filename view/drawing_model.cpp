/*
 * Collects decoded sheet elements during a scan and then answers which element lies under a point
 * or owns a log line. The scan callbacks append to a flat element array and a shared character
 * store, and the end of the scan closes the last log range and builds a uniform grid in compressed
 * rows. Elements are referred to by their position in that array, which also serves as drawing
 * order. Box decides which cells an element is filed under, while Distance makes the final
 * decision on a hit. The text scale enters Box, so it has to be set before the scan finishes for
 * the grid to agree with it.
 */
#include "view/drawing_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dwg {
namespace {

// Cells an element may cover before it goes to the list tried everywhere.
constexpr std::int64_t kMaxCellsPerElement = 64;

// The grid cell of a coordinate, limited to the grid; far, infinite or NaN
// coordinates land on an edge cell rather than overflow the conversion.
int CellOf(double value, double origin, double extent, int side) {
  const double cell = (value - origin) / extent * side;
  // Written as a negated test so that NaN, for which every comparison is false, also returns here
  // before the cast.
  if (!(cell > 0)) return 0;
  // A value on the far edge computes to side itself: with origin 0, extent 100 and side 10, value
  // 100 gives 10 and is put in cell 9.
  if (cell >= side - 1) return side - 1;
  return static_cast<int>(cell);
}

double SegmentDistance(double px, double py, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double length2 = dx * dx + dy * dy;
  // t is the projection of the point on the line, 0 at the start and 1 at the end. A zero-length
  // segment takes t = 0, avoiding a division by zero and measuring to its single point.
  double t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0.0;
  // Past an end the nearest point is that end: for (0,0)-(10,0) and point (13,4), t drops from 1.3
  // to 1 and the distance is 5.
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

}  // namespace

void DrawingModel::ScanStarted(const std::string&) {
  sheet_ = SheetSize{};
  elements_.clear();
  elements_.shrink_to_fit();
  texts_.clear();
  texts_.shrink_to_fit();
  open_.reset();
  // A zero side marks the grid as absent, so HitTest finds nothing until BuildIndex has run again.
  gridSide_ = 0;
  cellStart_.clear();
  cellEntries_.clear();
  wide_.clear();
}

void DrawingModel::LineDecoded(const LineRecord& r, std::int32_t recordIndex) {
  elements_.push_back({.x = r.X, .y = r.Y, .a = r.DeltaX, .b = r.DeltaY, .recordIndex = recordIndex,
                       .kind = ElementKind::Line});
}

void DrawingModel::ComponentDecoded(const ComponentRecord& r, std::int32_t recordIndex) {
  elements_.push_back({.x = r.X, .y = r.Y, .a = r.Width, .b = r.Height, .recordIndex = recordIndex,
                       .kind = ElementKind::Component});
}

void DrawingModel::TextDecoded(const TextRecord& r, std::int32_t recordIndex) {
  // textBegin must be read before the characters are appended below. It is an offset, so it stays
  // valid when texts_ reallocates.
  elements_.push_back({.x = r.X, .y = r.Y, .a = r.TextHeight, .b = r.TextRotation, .recordIndex = recordIndex,
                       .textBegin = static_cast<std::uint32_t>(texts_.size()),
                       .textLength = static_cast<std::uint32_t>(r.Text.size()), .kind = ElementKind::Text});
  texts_ += r.Text;
}

// A record's line count is known only when the next record arrives: starts at 10 and 14 give the
// first one 4 lines. Records without an element still close the open one.
void DrawingModel::RecordEnded(const RecordExtent& extent, std::int32_t recordIndex) {
  const auto line = static_cast<std::uint32_t>(extent.firstLogLine);
  if (open_) elements_[*open_].logLines = line - elements_[*open_].logLine;  // its lines end here
  open_.reset();
  // The index matches only if this record has just added an element, so its decode callback has to
  // come before this call.
  if (!elements_.empty() && elements_.back().recordIndex == recordIndex) {
    open_ = elements_.size() - 1;
    elements_.back().logLine = line;
  }
}

void DrawingModel::ScanFinished(std::uint64_t) {
  // No later record closes the last element, so its range runs to the largest 32-bit line number;
  // subtracting logLine keeps start plus count from exceeding that.
  if (open_) elements_[*open_].logLines = std::numeric_limits<std::uint32_t>::max() - elements_[*open_].logLine;
  open_.reset();
  BuildIndex();
}

LineRecord DrawingModel::LineOf(const DrawnElement& e) const {
  LineRecord r;
  r.X = e.x, r.Y = e.y, r.DeltaX = e.a, r.DeltaY = e.b;
  return r;
}

ComponentRecord DrawingModel::ComponentOf(const DrawnElement& e) const {
  ComponentRecord r;
  r.X = e.x, r.Y = e.y, r.Width = e.a, r.Height = e.b;
  return r;
}

DrawingBox DrawingModel::Box(const DrawnElement& e) const {
  switch (e.kind) {
    case ElementKind::Line:  // from one end to the other
    case ElementKind::Component:  // the outline's corners
      // Width, height and deltas may be negative, hence the min and max: x = 10 with a = -4 gives
      // left 6 and right 10.
      return {std::min<double>(e.x, e.x + e.a), std::min<double>(e.y, e.y + e.b), std::max<double>(e.x, e.x + e.a),
              std::max<double>(e.y, e.y + e.b)};
    case ElementKind::Text: {
      // The cell is 2 x TextHeight pixels in the whole-sheet picture, its
      // characters about 0.6 of that wide; "|" starts a new line.
      const std::string_view text = Text(e);
      // "AB|CDE" yields 2 lines and a longest of 3. With a = 10 and scale 1 the cell is 20, so the
      // box is 3 + 0.6 * 20 * 3 = 39 wide and 40 high.
      std::size_t lines = 1, longest = 0, current = 0;
      for (const char c : text) {
        if (c == '|') ++lines, current = 0;
        else longest = std::max(longest, ++current);
      }
      const double cell = 2.0 * e.a * textUnitsPerPixel_;
      return {double(e.x), double(e.y), e.x + 3 * textUnitsPerPixel_ + 0.6 * cell * double(longest),
              e.y + cell * double(lines)};
    }
  }
  return {};
}

double DrawingModel::Distance(const DrawnElement& e, double x, double y) const {
  switch (e.kind) {
    case ElementKind::Line:
      return SegmentDistance(x, y, e.x, e.y, e.x + e.a, e.y + e.b);
    case ElementKind::Component: {
      const double l = e.x, t = e.y, r = e.x + e.a, b = e.y + e.b;
      // Only the four sides count, so the middle of a 100 x 40 component is 20 away, not 0.
      return std::min({SegmentDistance(x, y, l, t, r, t), SegmentDistance(x, y, r, t, r, b),
                       SegmentDistance(x, y, r, b, l, b), SegmentDistance(x, y, l, b, l, t)});
    }
    case ElementKind::Text: {
      const DrawingBox box = Box(e);
      // Both differences are negative between the edges, so a point inside the text box has
      // distance 0.
      const double dx = std::max({box.left - x, 0.0, x - box.right});
      const double dy = std::max({box.top - y, 0.0, y - box.bottom});
      return std::hypot(dx, dy);
    }
  }
  return std::numeric_limits<double>::infinity();
}

void DrawingModel::BuildIndex() {
  cellStart_.clear();
  cellEntries_.clear();
  wide_.clear();
  gridSide_ = 0;
  if (elements_.empty()) return;
  gridBox_ = Box(elements_.front());
  for (const DrawnElement& e : elements_) {
    const DrawingBox b = Box(e);
    gridBox_ = {std::min(gridBox_.left, b.left), std::min(gridBox_.top, b.top), std::max(gridBox_.right, b.right),
                std::max(gridBox_.bottom, b.bottom)};
  }
  // About two elements per cell, at most 1024 x 1024 cells.
  gridSide_ = std::clamp(static_cast<int>(std::sqrt(elements_.size() / 2.0)), 1, 1024);
  const auto cellsOf = [&](const DrawingBox& b, int& c0, int& r0, int& c1, int& r1) {
    // The lower bound keeps CellOf from dividing by zero when all elements share one x or one y.
    const double w = std::max(gridBox_.right - gridBox_.left, 1e-9), h = std::max(gridBox_.bottom - gridBox_.top, 1e-9);
    const auto column = [&](double x) { return CellOf(x, gridBox_.left, w, gridSide_); };
    const auto row = [&](double y) { return CellOf(y, gridBox_.top, h, gridSide_); };
    c0 = column(b.left), c1 = column(b.right), r0 = row(b.top), r1 = row(b.bottom);
  };
  // Two passes: count per cell, then fill (compressed rows, no per-cell vectors).
  std::vector<std::uint32_t> counts(static_cast<std::size_t>(gridSide_) * gridSide_ + 1, 0);
  for (std::size_t pass = 0; pass < 2; ++pass) {
    for (std::size_t i = 0; i < elements_.size(); ++i) {
      int c0, r0, c1, r1;
      cellsOf(Box(elements_[i]), c0, r0, c1, r1);
      // The count is of cells under the bounding box, so a long diagonal line can be wide too: 9 x
      // 8 = 72 goes to wide_, 16 x 4 = 64 stays in the grid.
      if (static_cast<std::int64_t>(c1 - c0 + 1) * (r1 - r0 + 1) > kMaxCellsPerElement) {
        if (pass == 0) wide_.push_back(static_cast<std::uint32_t>(i));
        continue;
      }
      for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
          const std::size_t cell = static_cast<std::size_t>(r) * gridSide_ + c;
          // Counting one slot ahead lets the running sum turn counts into starts: cells holding 2,
          // 0 and 3 give counts 0, 2, 0, 3 and starts 0, 2, 2, 5.
          if (pass == 0) ++counts[cell + 1];
          else cellEntries_[cellStart_[cell] + counts[cell]++] = static_cast<std::uint32_t>(i);
        }
      }
    }
    if (pass == 0) {
      cellStart_.assign(counts.size(), 0);
      for (std::size_t c = 1; c < counts.size(); ++c) cellStart_[c] = cellStart_[c - 1] + counts[c];
      cellEntries_.resize(cellStart_.back());
      // In the second pass counts becomes the number of entries already written per cell, so it
      // must restart from zero.
      std::fill(counts.begin(), counts.end(), 0);
    }
  }
}

std::optional<std::size_t> DrawingModel::HitTest(double x, double y, double tolerance) const {
  if (gridSide_ == 0) return std::nullopt;
  std::optional<std::size_t> best;
  const auto consider = [&](std::uint32_t i) {
    // This also skips repeats of the current best, since an element is listed in each cell its box
    // touches.
    if (best && i <= *best) return;  // the one drawn last wins
    if (Distance(elements_[i], x, y) <= tolerance) best = i;
  };
  for (const std::uint32_t i : wide_) consider(i);
  const DrawingBox near{x - tolerance, y - tolerance, x + tolerance, y + tolerance};
  // gridBox_ encloses every element's box, so nothing can be within tolerance out here.
  if (near.right < gridBox_.left || near.left > gridBox_.right || near.bottom < gridBox_.top ||
      near.top > gridBox_.bottom) {
    return best;
  }
  // These must be the same extents and cell mapping as in BuildIndex, or the lookup would read
  // other cells than those filled.
  const double w = std::max(gridBox_.right - gridBox_.left, 1e-9), h = std::max(gridBox_.bottom - gridBox_.top, 1e-9);
  const auto column = [&](double v) { return CellOf(v, gridBox_.left, w, gridSide_); };
  const auto row = [&](double v) { return CellOf(v, gridBox_.top, h, gridSide_); };
  for (int r = row(near.top); r <= row(near.bottom); ++r) {
    for (int c = column(near.left); c <= column(near.right); ++c) {
      const std::size_t cell = static_cast<std::size_t>(r) * gridSide_ + c;
      for (std::uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) consider(cellEntries_[k]);
    }
  }
  return best;
}

std::optional<std::size_t> DrawingModel::ElementAtLogLine(std::uint64_t logLine) const {
  // Elements are in file order, so their first log lines ascend.
  const auto after = std::upper_bound(elements_.begin(), elements_.end(), logLine,
                                      [](std::uint64_t line, const DrawnElement& e) { return line < e.logLine; });
  if (after == elements_.begin()) return std::nullopt;
  const auto& e = *(after - 1);
  if (logLine >= std::uint64_t{e.logLine} + e.logLines) return std::nullopt;  // an other record's line
  return static_cast<std::size_t>(after - 1 - elements_.begin());
}

}  // namespace dwg
