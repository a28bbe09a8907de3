// Axis-parallel segments filled straight into a surface's pixels against the
// same segments through QPainter::drawLine: every pixel the same.

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <random>

#include "plotting/plot_surface.h"

namespace dwg {
namespace {

struct Segment {
  int x0, y0, x1, y1;
};

QImage ThroughQt(const std::vector<Segment>& segments, int width, const QColor& colour, QSize size = {40, 30}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  QPen pen(colour, width);
  pen.setCapStyle(Qt::SquareCap);
  painter.setPen(pen);
  for (const Segment& s : segments) painter.drawLine(s.x0, s.y0, s.x1, s.y1);
  return image;
}

QImage OnSurface(const std::vector<Segment>& segments, int width, const QColor& colour, QSize size = {40, 30}) {
  PlotSurface surface(size.width(), size.height());
  surface.SetPenColor(colour);
  surface.SetPenWidth(width);
  for (const Segment& s : segments) surface.DrawLine(s.x0, s.y0, s.x1, s.y1);
  return surface.Image();
}

TEST(StraightSegments, FillThePixelsDrawLineDraws) {
  // Every horizontal and vertical segment with ends from 3 pixels before the
  // surface to 3 past it, both ways, and points; one at a time and all at once.
  std::vector<Segment> all;
  for (int a = -3; a <= 43; a += 1) {
    for (int b = -3; b <= 43; b += 2) {
      for (const int across : {-2, -1, 0, 1, 14, 28, 29, 30, 31}) {
        all.push_back({a, across, b, across});
        all.push_back({across, a, across, b});
      }
    }
  }
  for (const int width : {1, 2}) {
    for (const QColor& colour : {QColor(Qt::white), QColor(0, 200, 255)}) {
      for (std::size_t i = 0; i < all.size(); i += 97) {
        const std::vector<Segment> one{all[i]};
        ASSERT_TRUE(OnSurface(one, width, colour) == ThroughQt(one, width, colour))
            << "width " << width << " from " << all[i].x0 << "," << all[i].y0 << " to " << all[i].x1 << ","
            << all[i].y1;
      }
      EXPECT_TRUE(OnSurface(all, width, colour) == ThroughQt(all, width, colour));
    }
  }
}

TEST(SlantedSegments, CopyThePixelsDrawLineDraws) {
  // Random slants, short and long, each drawn many times anywhere, past the
  // edges too, both ways: from its second segment a slant is copied.
  std::mt19937 random(5);
  const QSize kLarge(220, 160);
  std::vector<Segment> segments;
  for (int slant = 0; slant < 300; ++slant) {
    const int span = slant < 200 ? 12 : 70;
    const int dx = static_cast<int>(random() % (2 * span + 1)) - span;
    const int dy = static_cast<int>(random() % (2 * span + 1)) - span;
    for (int copy = 0; copy < 4; ++copy) {
      const int x = static_cast<int>(random() % 240) - 20, y = static_cast<int>(random() % 180) - 20;
      segments.push_back({x, y, x + dx, y + dy});
    }
  }
  for (const int width : {1, 2}) {
    for (std::size_t i = 0; i < segments.size(); i += 4) {  // each slant alone, its copies on one picture
      const std::vector<Segment> four(segments.begin() + static_cast<std::ptrdiff_t>(i),
                                      segments.begin() + static_cast<std::ptrdiff_t>(i) + 4);
      ASSERT_TRUE(OnSurface(four, width, Qt::white, kLarge) == ThroughQt(four, width, Qt::white, kLarge))
          << "width " << width << " slant " << four[0].x1 - four[0].x0 << "," << four[0].y1 - four[0].y0;
    }
    const QColor blue(0, 200, 255);
    EXPECT_TRUE(OnSurface(segments, width, blue, kLarge) == ThroughQt(segments, width, blue, kLarge));
  }
}

}  // namespace
}  // namespace dwg
