/*
 * Checks the steps from a paint area to clipped pixel lines: a frame is cut from the area, sheet
 * coordinates are scaled onto it with halves rounded to even, and segments are trimmed at its
 * edges. Each test gives its own literal inputs, so none depends on another's result.
 */
#include "geometry/plot_mapping.h"

#include <gtest/gtest.h>

namespace dwg {
namespace {

TEST(PlotFrame, FromThePaintBoxEdgesOfEachBuild) {
  struct Row {
    int width, height, x1, x2, y1, y2;
    PlotFrame frame;
  };
  // The expected frames fit edges read as percentages limited to 0..100, then moved in by the
  // margins: 8% of 585 is about 47, plus 2 gives top 49, and 849 - 98 gives right 751.
  const Row rows[] = {
      {849, 585, 0, 849, 8, 593, {2, 49, 751, 487}},   // reader build
      {905, 641, 0, 905, 8, 649, {2, 53, 807, 543}},   // converter build
      {905, 641, 905, 0, 649, 8, {2, 53, 807, 543}},   // edges in either order
      {200, 100, -50, 50, 0, 100, {2, 2, 2, 2}},       // negative raised to 0: x 0..100 px, less 98
  };
  for (const Row& r : rows) {
    EXPECT_EQ(FrameFromArea(r.width, r.height, r.x1, r.x2, r.y1, r.y2, 2, 98, 2, 98), r.frame) << r.width;
  }
  EXPECT_TRUE(FrameFromArea(849, 585, 0, 849, 8, 593, 2, 98, 2, 98).Valid());
  // Left and right both come to 2 here, so the frame has no extent.
  EXPECT_FALSE(FrameFromArea(200, 100, -50, 50, 0, 100, 2, 98, 2, 98).Valid());
}

TEST(RoundHalfEven, HalfwayGoesToTheEvenInteger) {
  // Only exact halves follow the even rule; rounding them away from zero would turn 376.5 into
  // 377.
  const std::pair<double, int> cases[] = {{376.5, 376}, {377.5, 378}, {-0.5, 0}, {-1.5, -2},
                                          {2.4999, 2},  {2.5001, 3},  {-2.6, -3}, {0.0, 0}};
  for (const auto& [value, rounded] : cases) EXPECT_EQ(RoundHalfEven(value), rounded) << value;
}

TEST(WorldToPixel, MapsTheSheetOntoTheFrameYUpwardsAndLimitsFarPoints) {
  const PlotFrame frame{2, 49, 751, 487};
  const WorldToPixel map(frame, 0, 1000, 0, 600);
  EXPECT_EQ(map.Map(500, 300), (PixelPoint{376, 268}));  // 2 + 374.5 rounds to even
  EXPECT_EQ(map.Map(0, 0), (PixelPoint{2, 487}));
  EXPECT_EQ(map.Map(1000, 600), (PixelPoint{751, 49}));
  // Results stop at the signed 16-bit range.
  EXPECT_EQ(map.Map(1e9, -1e9), (PixelPoint{32767, 32767}));
  EXPECT_EQ(map.Map(-1e9, 1e9), (PixelPoint{-32768, -32768}));
}

TEST(ClipToFrame, CutsAtTheEdgesByInterpolation) {
  const PlotFrame frame{2, 49, 751, 487};
  struct Row {
    PixelPoint from, to;
    std::optional<PixelSegment> expected;
  };
  // Cut segments keep their direction. The diagonal has x equal to y, so it enters at top 49 and
  // leaves at bottom 487.
  const Row rows[] = {
      {{-100, 100}, {100, 100}, PixelSegment{{2, 100}, {100, 100}}},
      {{100, 100}, {-100, 100}, PixelSegment{{100, 100}, {2, 100}}},
      {{10, 500}, {700, 600}, std::nullopt},                              // wholly below B
      {{10, 60}, {20, 70}, PixelSegment{{10, 60}, {20, 70}}},             // wholly inside
      {{0, 0}, {800, 800}, PixelSegment{{49, 49}, {487, 487}}},           // through two edges
      {{751, 487}, {900, 487}, PixelSegment{{751, 487}, {751, 487}}},     // touching a corner
      {{-32768, 268}, {32767, 268}, PixelSegment{{2, 268}, {751, 268}}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(ClipToFrame(r.from, r.to, frame), r.expected) << r.from.x << "," << r.from.y;
  }
}

}  // namespace
}  // namespace dwg
