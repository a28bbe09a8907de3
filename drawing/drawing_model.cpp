#include "drawing/drawing_model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>

namespace dwg {
namespace {

// Cells an element may cross in its grid: few enough that a long line or a
// large outline costs a query no more than a small one, in a grid fine
// enough that few others share its cells.
constexpr std::int64_t kMaxCellsPerElement = 8;
// The finest grid has 2^10 = 1024 cells a side at most.
constexpr int kMaxLevels = 11;
// How far, in cells of the finest grid, a query looks past its box: more
// than rounding can move a point of a line from the cells it was put in.
constexpr double kCellSlack = 1e-7;

// The cell of a position counted in cells, limited to the grid; far,
// infinite or NaN positions land on an edge cell rather than overflow the
// conversion.
int CellOf(double cells, int side) {
  if (!(cells > 0)) return 0;
  if (cells >= side - 1) return side - 1;
  return static_cast<int>(cells);
}

bool BoxesMeet(const DrawingBox& a, const DrawingBox& b) {
  return a.right >= b.left && a.left <= b.right && a.bottom >= b.top && a.top <= b.bottom;
}

// Calls visit(column, row) for every cell of a grid `side` cells a side that
// the segment from (u0, v0) to (u1, v1), in cells, passes through; a strip
// at a time along its longer direction, so that it meets each cell once.
template <typename F>
void ForEachCellOnSegment(double u0, double v0, double u1, double v1, int side, F&& visit) {
  const bool steep = std::abs(v1 - v0) > std::abs(u1 - u0);
  if (steep) std::swap(u0, v0), std::swap(u1, v1);
  if (u0 > u1) std::swap(u0, u1), std::swap(v0, v1);
  const double slope = u1 > u0 ? (v1 - v0) / (u1 - u0) : 0.0;
  const int first = CellOf(u0, side), last = CellOf(u1, side);
  for (int c = first; c <= last; ++c) {
    const double ua = c == first ? u0 : c, ub = c == last ? u1 : c + 1;
    const double va = v0 + (ua - u0) * slope, vb = v0 + (ub - u0) * slope;
    const int r1 = CellOf(std::max(va, vb), side);
    for (int r = CellOf(std::min(va, vb), side); r <= r1; ++r) steep ? visit(r, c) : visit(c, r);
  }
}

double SegmentDistance(double px, double py, double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0, dy = y1 - y0;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
}

}  // namespace

void DrawingModel::ScanStarted(const std::string&) {
  store_.Clear();
  logSpans_.clear();
  logSpans_.shrink_to_fit();
  open_.reset();
  extent_.reset();
  levels_ = 0;
  indexed_ = 0;
  levelEntries_.clear();
  cellStart_.clear();
  cellEntries_.clear();
}

void DrawingModel::MoveTo(SpillFile& file) const {
  {
    const std::lock_guard<std::mutex> moving(indexMoving_);
    file.Move(cellStart_, &stopIndexMove_);
    file.Move(cellEntries_, &stopIndexMove_);
  }
  store_.MoveTo(file);
  file.Move(logSpans_);
}

void DrawingModel::Reserve(std::uint64_t fileBytes) {
  store_.Reserve(fileBytes);
  try {
    logSpans_.reserve(store_.Elements().capacity());
  } catch (const std::bad_alloc&) {
    logSpans_ = {};  // grows as it comes, as the store then does
  }
}

// Each element's log lines are known once its record ends (RecordEnded).
// Its span is made first and taken back if the element cannot be kept, so
// that every element has one, even when memory runs out part-way.
void DrawingModel::Add(const DecodedElement& element, std::string_view text) {
  logSpans_.emplace_back();
  try {
    store_.Add(element, text);
  } catch (...) {
    logSpans_.pop_back();
    throw;
  }
}

void DrawingModel::RecordEnded(const RecordExtent& extent, std::int32_t recordIndex) {
  const auto line = static_cast<std::uint32_t>(extent.firstLogLine);
  if (open_) logSpans_[*open_].count = line - logSpans_[*open_].first;  // its lines end here
  open_.reset();
  if (!Elements().empty() && Elements().back().recordIndex == recordIndex) {
    open_ = Elements().size() - 1;
    logSpans_.back().first = line;
  }
}

void DrawingModel::ScanFinished(std::uint64_t) {
  if (open_) logSpans_[*open_].count = std::numeric_limits<std::uint32_t>::max() - logSpans_[*open_].first;
  open_.reset();
  BuildIndex();
}

DrawingBox DrawingModel::Box(const DecodedElement& e) const {
  switch (e.kind) {
    case ElementKind::Line:  // from one end to the other
    case ElementKind::Component:  // the outline's corners
      return {std::min<double>(e.x, e.x + e.a), std::min<double>(e.y, e.y + e.b), std::max<double>(e.x, e.x + e.a),
              std::max<double>(e.y, e.y + e.b)};
    case ElementKind::Text: {
      // The cell is 2 x TextHeight pixels in the whole-sheet picture, its
      // characters at most 0.6 of that wide (a monospaced face's advance,
      // in a font no taller than the cell); "|" starts a new line at least
      // a line step lower. Never smaller than the text as drawn.
      const std::string_view text = Text(e);
      std::size_t lines = 1, longest = 0, current = 0;
      for (const char c : text) {
        if (c == '|') ++lines, current = 0;
        else longest = std::max(longest, ++current);
      }
      const double cellPixels = 2.0 * e.a;
      const double linePixels = std::max(cellPixels, double(textLineStep_));
      return {double(e.x), double(e.y), e.x + (3 + 0.6 * cellPixels * double(longest)) * textUnitsPerPixelX_,
              e.y + linePixels * double(lines) * textUnitsPerPixel_};
    }
  }
  return {};
}

double DrawingModel::Distance(const DecodedElement& e, double x, double y) const {
  switch (e.kind) {
    case ElementKind::Line:
      return SegmentDistance(x, y, e.x, e.y, e.x + e.a, e.y + e.b);
    case ElementKind::Component:  // a click inside an outline is on it
    case ElementKind::Text: {
      const DrawingBox box = Box(e);
      const double dx = std::max({box.left - x, 0.0, x - box.right});
      const double dy = std::max({box.top - y, 0.0, y - box.bottom});
      return std::hypot(dx, dy);
    }
  }
  return std::numeric_limits<double>::infinity();
}

template <typename F>
void DrawingModel::ForEachCellOf(const DecodedElement& e, F&& visit) const {
  const DrawingBox box = Box(e);
  const double left = extent_->left, top = extent_->top;
  int level = levels_ - 1, side = 1 << level;
  double scale = 1.0;  // cells of this grid per cell of the finest
  if (e.kind == ElementKind::Line) {
    double u0 = (e.x - left) * cellsPerUnitX_, v0 = (e.y - top) * cellsPerUnitY_;
    double u1 = (double(e.x) + e.a - left) * cellsPerUnitX_, v1 = (double(e.y) + e.b - top) * cellsPerUnitY_;
    // A segment crosses as many cells as the columns and rows it spans, less one.
    const auto crossed = [&] {
      return std::int64_t{std::abs(CellOf(u1 * scale, side) - CellOf(u0 * scale, side))} +
             std::abs(CellOf(v1 * scale, side) - CellOf(v0 * scale, side)) + 1;
    };
    for (; level > 0 && crossed() > kMaxCellsPerElement; --level) side /= 2, scale /= 2;
    const std::size_t base = (((std::size_t{1} << 2 * level) - 1) / 3);
    ForEachCellOnSegment(u0 * scale, v0 * scale, u1 * scale, v1 * scale, side, [&](int c, int r) {
      visit(base + static_cast<std::size_t>(r) * side + c);
    });
    return;
  }
  const double u0 = (box.left - left) * cellsPerUnitX_, u1 = (box.right - left) * cellsPerUnitX_;
  const double v0 = (box.top - top) * cellsPerUnitY_, v1 = (box.bottom - top) * cellsPerUnitY_;
  const auto covered = [&] {
    return std::int64_t{CellOf(u1 * scale, side) - CellOf(u0 * scale, side) + 1} *
           (CellOf(v1 * scale, side) - CellOf(v0 * scale, side) + 1);
  };
  for (; level > 0 && covered() > kMaxCellsPerElement; --level) side /= 2, scale /= 2;
  const std::size_t base = (((std::size_t{1} << 2 * level) - 1) / 3);
  const int c0 = CellOf(u0 * scale, side), c1 = CellOf(u1 * scale, side);
  const int r1 = CellOf(v1 * scale, side);
  for (int r = CellOf(v0 * scale, side); r <= r1; ++r) {
    for (int c = c0; c <= c1; ++c) visit(base + static_cast<std::size_t>(r) * side + c);
  }
}

template <typename F>
void DrawingModel::ForEachCellNear(const DrawingBox& box, F&& visit) const {
  // A box turned inside out or with a NaN side holds nothing.
  if (!extent_ || !(box.left <= box.right && box.top <= box.bottom) || !BoxesMeet(box, *extent_)) return;
  const double u0 = (box.left - extent_->left) * cellsPerUnitX_ - kCellSlack;
  const double u1 = (box.right - extent_->left) * cellsPerUnitX_ + kCellSlack;
  const double v0 = (box.top - extent_->top) * cellsPerUnitY_ - kCellSlack;
  const double v1 = (box.bottom - extent_->top) * cellsPerUnitY_ + kCellSlack;
  double scale = 1.0;
  for (int level = levels_ - 1; level >= 0; --level, scale /= 2) {
    if (levelEntries_[level] == 0) continue;
    const int side = 1 << level;
    const std::size_t base = (((std::size_t{1} << 2 * level) - 1) / 3);
    const int c0 = CellOf(u0 * scale, side), c1 = CellOf(u1 * scale, side);
    const int r1 = CellOf(v1 * scale, side);
    for (int r = CellOf(v0 * scale, side); r <= r1; ++r) {
      for (int c = c0; c <= c1; ++c) visit(base + static_cast<std::size_t>(r) * side + c);
    }
  }
}

bool DrawingModel::Meets(const DecodedElement& e, const DrawingBox& box) const {
  if (e.kind == ElementKind::Line) {
    return ClipSegment(e.x, e.y, double(e.x) + e.a, double(e.y) + e.b, {box.left, box.top, box.right, box.bottom})
        .has_value();
  }
  return BoxesMeet(Box(e), box);
}

void DrawingModel::Rescale(double unitsPerPixelX, double unitsPerPixelY, int lineStepPixels) {
  if (unitsPerPixelX == textUnitsPerPixelX_ && unitsPerPixelY == textUnitsPerPixel_ && lineStepPixels == textLineStep_) {
    return;
  }
  SetTextScale(unitsPerPixelX, unitsPerPixelY, lineStepPixels);
  if (extent_) BuildIndex();  // an index made at the end of the scan: made again for the new boxes
}

void DrawingModel::BuildIndex() {
  // A move of the old grid beside the windows stops (one piece at most),
  // and the old grid goes whole: made again in place, its pages would be
  // read back from the file only to be written over.
  stopIndexMove_ = true;
  const std::lock_guard<std::mutex> moving(indexMoving_);
  stopIndexMove_ = false;  // for the next move, of the new grid
  extent_.reset();
  levels_ = 0;
  levelEntries_.clear();
  cellStart_ = {};
  cellEntries_ = {};
  indexed_ = Elements().size();
  if (Elements().empty()) return;
  DrawingBox extent = Box(Elements().front());
  for (const DecodedElement& e : Elements()) {
    const DrawingBox b = Box(e);
    extent = {std::min(extent.left, b.left), std::min(extent.top, b.top), std::max(extent.right, b.right),
              std::max(extent.bottom, b.bottom)};
  }
  extent_ = extent;
  // About two elements per cell of the finest grid, which holds the most.
  const double side = std::sqrt(Elements().size() / 2.0);
  levels_ = std::clamp(static_cast<int>(std::lround(std::log2(std::max(side, 1.0)))) + 1, 1, kMaxLevels);
  const double finest = double(1 << (levels_ - 1));
  // A drawing of no width or height is all in its first column or row.
  cellsPerUnitX_ = finest / std::max(extent.right - extent.left, 1e-9);
  cellsPerUnitY_ = finest / std::max(extent.bottom - extent.top, 1e-9);
  // Entries are counted in 32 bits, at most kMaxCellsPerElement an element:
  // a drawing that could need more (over half a billion elements, a file of
  // gigabytes) is not indexed, and is searched element by element instead.
  if (Elements().size() > std::numeric_limits<std::uint32_t>::max() / kMaxCellsPerElement) {
    levels_ = 0;
    indexed_ = 0;
    return;
  }
  const std::size_t cells = ((std::size_t{1} << 2 * levels_) - 1) / 3;
  // Two passes: count per cell, then fill (compressed rows, no per-cell vectors).
  std::vector<std::uint32_t> counts(cells + 1, 0);
  for (const DecodedElement& e : Elements()) ForEachCellOf(e, [&](std::size_t cell) { ++counts[cell + 1]; });
  cellStart_.assign(cells + 1, 0);
  for (std::size_t c = 1; c <= cells; ++c) cellStart_[c] = cellStart_[c - 1] + counts[c];
  cellEntries_.resize(cellStart_.back());
  levelEntries_.assign(levels_, 0);
  for (int level = 0; level < levels_; ++level) {
    const std::size_t first = ((std::size_t{1} << 2 * level) - 1) / 3, end = ((std::size_t{1} << 2 * (level + 1)) - 1) / 3;
    levelEntries_[level] = cellStart_[end] - cellStart_[first];
  }
  std::fill(counts.begin(), counts.end(), 0);
  for (std::size_t i = 0; i < Elements().size(); ++i) {
    ForEachCellOf(Elements()[i], [&](std::size_t cell) {
      cellEntries_[cellStart_[cell] + counts[cell]++] = static_cast<std::uint32_t>(i);
    });
  }
}

std::optional<std::size_t> DrawingModel::HitTest(double x, double y, double tolerance,
                                                  const std::function<bool(std::size_t)>& onText) const {
  std::optional<std::size_t> best;
  const auto hits = [&](std::size_t i) {
    if (Distance(Elements()[i], x, y) > tolerance) return false;
    return !onText || Elements()[i].kind != ElementKind::Text || onText(i);
  };
  // Elements added since the index was built are the last drawn.
  for (std::size_t i = Elements().size(); i-- > indexed_;) {
    if (hits(i)) return i;
  }
  ForEachCellNear({x - tolerance, y - tolerance, x + tolerance, y + tolerance}, [&](std::size_t cell) {
    // A cell's entries ascend: the first within reach from its end is its last drawn.
    for (std::uint32_t k = cellStart_[cell + 1]; k-- > cellStart_[cell];) {
      const std::uint32_t i = cellEntries_[k];
      if (best && i <= *best) break;
      if (hits(i)) {
        best = i;
        break;
      }
    }
  });
  return best;
}

void DrawingModel::ElementsIn(const DrawingBox& box, std::vector<std::uint32_t>& out) const {
  out.clear();
  if (!(box.left <= box.right && box.top <= box.bottom)) return;
  // Every entry of the cells near the box, then each element once, in order.
  ForEachCellNear(box, [&](std::size_t cell) {
    out.insert(out.end(), cellEntries_.begin() + cellStart_[cell], cellEntries_.begin() + cellStart_[cell + 1]);
  });
  if (out.size() * 16 < indexed_) {
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
  } else {
    std::vector<std::uint64_t> seen(indexed_ / 64 + 1, 0);
    for (const std::uint32_t i : out) seen[i / 64] |= std::uint64_t{1} << (i % 64);
    out.clear();
    for (std::size_t word = 0; word < seen.size(); ++word) {
      for (std::uint64_t bits = seen[word]; bits != 0; bits &= bits - 1) {
        out.push_back(static_cast<std::uint32_t>(word * 64 + std::countr_zero(bits)));
      }
    }
  }
  out.erase(std::remove_if(out.begin(), out.end(), [&](std::uint32_t i) { return !Meets(Elements()[i], box); }),
            out.end());
  for (std::size_t i = indexed_; i < Elements().size(); ++i) {
    if (Meets(Elements()[i], box)) out.push_back(static_cast<std::uint32_t>(i));
  }
}

std::optional<std::size_t> DrawingModel::ElementAtLogLine(std::uint64_t logLine) const {
  // Elements are in file order, so their first log lines ascend.
  const auto after = std::upper_bound(logSpans_.begin(), logSpans_.end(), logLine,
                                      [](std::uint64_t line, const LogSpan& span) { return line < span.first; });
  if (after == logSpans_.begin()) return std::nullopt;
  const LogSpan& span = *(after - 1);
  if (logLine >= std::uint64_t{span.first} + span.count) return std::nullopt;  // an other record's line
  return static_cast<std::size_t>(after - 1 - logSpans_.begin());
}

}  // namespace dwg
