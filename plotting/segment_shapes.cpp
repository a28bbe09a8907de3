#include "plotting/segment_shapes.h"

#include "plotting/drawn_runs.h"

#include <QPainter>
#include <algorithm>
#include <new>
#include <cstdlib>

namespace dwg {
namespace {

// Slants kept up to this run and rise, runs of every kept slant and slants
// noted up to these counts: beyond, segments go to Qt as before.
constexpr int kMaxSide = 1024;
constexpr std::size_t kMaxRuns = 1 << 20;
constexpr std::size_t kMaxSlants = 1 << 16;  // slants noted, kept or not

}  // namespace

bool SegmentShapes::Fill(QImage& image, QRgb rgb, int width, int x0, int y0, int x1, int y1) {
  const int dx = x1 - x0, dy = y1 - y0;
  if (std::abs(dx) > kMaxSide || std::abs(dy) > kMaxSide || (width != 1 && width != 2)) return false;
  const std::uint64_t key = (static_cast<std::uint64_t>(width) << 40) |
                            (static_cast<std::uint64_t>(dx + kMaxSide) << 20) | static_cast<std::uint64_t>(dy + kMaxSide);
  auto& slot = recent_[static_cast<std::size_t>((dx * 7 + dy * 31 + width) & 63)];
  if (slot.first != key) {
    const auto found = shapes_.find(key);
    if (found == shapes_.end()) {
      if (shapes_.size() < kMaxSlants) shapes_.emplace(key, Shape{});  // seen once: Qt draws it
      return false;
    }
    slot = {key, &found->second};  // elements of an unordered map stay where they are
  }
  Shape& shape = *slot.second;
  if (!shape.kept) {
    if (shape.tried) return false;  // its pixels could not be kept
    shape.tried = true;
    if (runs_.size() >= kMaxRuns || !Keep(width, dx, dy, shape)) return false;
  }
  // Qt cuts a segment at the image's edges before it sets a pixel, which can
  // move the pixels that remain: one that reaches the edge is Qt's to draw.
  if (!image.rect().contains(shape.bounds.translated(x0, y0))) return false;
  const qsizetype bytesPerLine = image.bytesPerLine();
  uchar* bits = image.bits();
  const Run* run = runs_.data() + shape.first;
  for (const Run* end = run + shape.count; run != end; ++run) {
    auto* row = reinterpret_cast<QRgb*>(bits + (y0 + run->dy) * bytesPerLine);
    std::fill(row + x0 + run->left, row + x0 + run->right, rgb);
  }
  return true;
}

// Draws the slant once through Qt in white on black, with room around it,
// and keeps the pixels it set. False when a pixel is a blend or the segment
// reaches the edge of its room: such a slant stays Qt's.
bool SegmentShapes::Keep(int width, int dx, int dy, Shape& shape) {
  constexpr int kRoom = 4;
  QImage scratch(std::abs(dx) + 2 * kRoom + 1, std::abs(dy) + 2 * kRoom + 1, QImage::Format_RGB32);
  if (scratch.isNull()) throw std::bad_alloc();  // Qt's way of saying it had no memory
  scratch.fill(Qt::black);
  const int sx = kRoom + std::max(0, -dx), sy = kRoom + std::max(0, -dy);
  {
    QPainter painter(&scratch);
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::white, width);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.drawLine(sx, sy, sx + dx, sy + dy);
  }
  const std::size_t before = runs_.size();
  const bool kept = ForEachDrawnRun(scratch, scratch.width(), scratch.height(), [&](int y, int left, int right) {
    runs_.push_back({y - sy, left - sx, right - sx});
    shape.bounds |= QRect(left - sx, y - sy, right - left, 1);
  });
  if (!kept) {
    runs_.resize(before);  // a blend, or pixels at the edge of the room
    return false;
  }
  shape.first = static_cast<std::uint32_t>(before);
  shape.count = static_cast<std::uint32_t>(runs_.size() - before);
  shape.kept = true;
  return true;
}

}  // namespace dwg
