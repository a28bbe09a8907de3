// Views of the drawing: their geometry as plain values, the pictures a view
// draws, and finding the element under a point.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "scanner/drawing_scanner.h"
#include "support/drawing_bytes.h"
#include "support/sample_drawings.h"
#include "support/temp_dir.h"
#include "drawing/drawing_model.h"
#include "drawing/drawing_view.h"
#include "drawing/drawing_plot.h"
#include "drawing/scanned_drawing.h"
#include "plotting/sheet_plotter.h"
#include "geometry/view_mapping.h"
#include "geometry/view_rect.h"

namespace dwg {
namespace {

using test::DrawingBytes;
const PaintBoxPlace kReaderBox{0, 8, 849, 585};
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr std::uint8_t kHeight3 = 2 << 5;  // TextHeight 3: a cell of 6 pixels

TEST(ViewRect, ZoomKeepsThePointUnderTheCursorAndStaysWithinItsLimits) {
  const SheetSize sheet{1000, 500};
  const ViewRect whole = WholeSheet(sheet);
  EXPECT_DOUBLE_EQ(Zoom(whole, sheet), 1.0);

  const ViewRect in = ZoomedAbout(whole, sheet, 4, 250, 100);
  EXPECT_DOUBLE_EQ(in.Width(), 250);
  EXPECT_DOUBLE_EQ(in.Height(), 125);
  EXPECT_DOUBLE_EQ((250 - in.left) / in.Width(), 250.0 / 1000);  // the point keeps its place
  EXPECT_DOUBLE_EQ((100 - in.top) / in.Height(), 100.0 / 500);
  EXPECT_DOUBLE_EQ(Zoom(in, sheet), 4);

  const ViewRect tiny = ZoomedAbout(whole, sheet, 1e6, 10, 10);  // no smaller than about 4 units
  EXPECT_DOUBLE_EQ(tiny.Height(), kMinViewSide);
  EXPECT_DOUBLE_EQ(tiny.Width(), 2 * kMinViewSide);
  const ViewRect huge = ZoomedAbout(whole, sheet, 1e-6, 500, 250);  // no larger than 4 sheets
  EXPECT_DOUBLE_EQ(huge.Width(), 4000);
  EXPECT_DOUBLE_EQ(huge.Height(), 2000);

  const ViewRect far = Panned(in, sheet, 1e9, -1e9);  // the centre stays near the sheet
  EXPECT_DOUBLE_EQ((far.left + far.right) / 2, 2500);
  EXPECT_DOUBLE_EQ((far.top + far.bottom) / 2, -750);
  EXPECT_EQ(ZoomedAbout(WholeSheet({0, 300}), SheetSize{0, 300}, 2, 0, 0), WholeSheet({0, 300}));  // a side of 0
}

TEST(ViewRect, SegmentsAreCutAtTheViewKeepingTheirDirection) {
  const ViewRect view{0, 0, 10, 10};
  const auto cut = ClipSegment(-29995, -29995, 30005, 30005, view);  // through (5, 5), slope 1
  ASSERT_TRUE(cut);
  EXPECT_NEAR(cut->x0, 0, 1e-9);
  EXPECT_NEAR(cut->y1, 10, 1e-9);
  EXPECT_NEAR((cut->y1 - cut->y0) / (cut->x1 - cut->x0), 1.0, 1e-12);
  EXPECT_FALSE(ClipSegment(20, 0, 30, 10, view));
  const ViewMapping mapping({2, 2, 102, 52}, view);
  EXPECT_DOUBLE_EQ(mapping.ToDrawing(52, 27).x, 5);
  EXPECT_DOUBLE_EQ(mapping.ToDrawing(52, 27).y, 5);
}

class ViewPictureTest : public ::testing::Test {
 protected:
  QImage Picture(const std::string& bytes, const std::optional<ViewRect>& view) {
    test::WriteFileBytes(dir.Path("d.dwg"), bytes);
    SheetPlotter plotter(kReaderBox);
    plotter.SetView(view);
    RecordLog log;
    EXPECT_TRUE(ScanDrawingFile(dir.Path("d.dwg"), TextAssembly::RawBytes, log, plotter));
    frame = plotter.Graph().Frame();
    return plotter.Surface().Image().copy();
  }
  static std::vector<QPoint> WhiteIn(const QImage& image, const QRect& area) {
    std::vector<QPoint> points;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (image.pixel(x, y) == kWhite) points.emplace_back(x, y);
      }
    }
    return points;
  }
  test::TempDir dir;
  PlotFrame frame;
};

TEST_F(ViewPictureTest, TheWholeSheetAsAViewIsTheDefaultPicture) {
  const std::string bytes = DrawingBytes().Header(300, 200).Line(10, 20, 100, 50).Text(5, 5, 0x20, "T1").Bytes();
  EXPECT_EQ(Picture(bytes, ViewRect{0, 0, 300, 200}), Picture(bytes, std::nullopt));
}

TEST_F(ViewPictureTest, AZoomedViewDrawsLinesCutAtTheFrameAndTextsLarger) {
  const std::string bytes = DrawingBytes().Header(1000, 1000).Line(-30000, 500, 32767, 0).Line(0, 0, 1000, 1000)
                                .Bytes();
  const QImage zoomed = Picture(bytes, ViewRect{400, 400, 600, 600});
  // The long line crosses the view at drawing y 500: the frame's middle row, end to end.
  const int middleRow = (frame.top + frame.bottom) / 2;
  int white = 0;
  for (int x = frame.left; x <= frame.right; ++x) {
    white += zoomed.pixel(x, middleRow) == kWhite || zoomed.pixel(x, middleRow + 1) == kWhite;
  }
  EXPECT_EQ(white, frame.Width() + 1);  // not bent by the pixel range, not cut short
  // The diagonal runs corner to corner of the view.
  EXPECT_FALSE(WhiteIn(zoomed, QRect(frame.left, frame.bottom - 6, 6, 6)).empty());
  EXPECT_FALSE(WhiteIn(zoomed, QRect(frame.right - 5, frame.top, 6, 6)).empty());
  EXPECT_TRUE(WhiteIn(zoomed, QRect(frame.right + 3, frame.top, 40, frame.Height())).empty());  // cut at the frame

  // Zoomed far in, a long sloped line's ends map far past the pixel range:
  // cut at the view first, it keeps its slope (about 1/2) across the frame.
  const QImage sloped = Picture(DrawingBytes().Header(1000, 1000).Line(-29500, -14500, 32767, 16383).Bytes(),
                                ViewRect{480, 480, 520, 520});
  const auto rowAt = [&](double y) { return frame.top + (y - 480) / 40 * frame.Height(); };
  const double slope = 16383.0 / 32767;
  for (const double x : {482.0, 500.0, 518.0}) {
    SCOPED_TRACE(x);
    const int column = static_cast<int>(frame.left + (x - 480) / 40 * frame.Width());
    const double expected = rowAt(-14500 + (x + 29500) * slope);
    EXPECT_FALSE(WhiteIn(sloped, QRect(column, static_cast<int>(expected) - 2, 1, 5)).empty());
  }

  // A text five times larger: its glyph's height grows about fivefold.
  const std::string sheet = DrawingBytes().Header(1000, 1000).Bytes();
  const std::string text = DrawingBytes().Header(1000, 1000).Text(505, 505, kHeight3, "W").Bytes();
  const auto glyphHeight = [&](const std::optional<ViewRect>& view) {
    const QImage before = Picture(sheet, view), after = Picture(text, view);
    int top = 1 << 30, bottom = -1;
    for (int y = 0; y < after.height(); ++y) {
      for (int x = 0; x < after.width(); ++x) {
        if (after.pixel(x, y) != before.pixel(x, y)) top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    return bottom - top + 1;
  };
  const int small = glyphHeight(std::nullopt);
  const int large = glyphHeight(ViewRect{400, 400, 600, 600});
  EXPECT_GT(small, 2);
  EXPECT_GE(large, 4 * small);
  EXPECT_LE(large, 6 * small);
}

TEST(DrawingModel, HitTestFindsTheElementDrawnLastWithinTheToleranceAndLogLinesBack) {
  test::TempDir dir;
  const std::string path = DrawingBytes()
                               .Header(100, 100)
                               .Line(10, 10, 80, 0)             // record 0: y = 10, x 10..90
                               .Component(40, 5, 20, 10, 1, 1)  // record 1: outline 40..60 x 5..15
                               .Other(7, 0, 0, 0, 0)            // record 2: not drawn
                               .Text(70, 70, 0x20, "ABC")       // record 3
                               .Line(50, 50, 0, 40)             // record 4: x = 50, y 50..90
                               .WriteTo(dir.Path("d.dwg"));
  DrawingModel model;
  model.SetTextScale(0.2);  // a 2-pixel cell is 0.4 units: texts about 0.24 units per character
  RecordLog log;
  ASSERT_TRUE(ScanDrawingFile(path, TextAssembly::RawBytes, log, model));
  ASSERT_EQ(model.Elements().size(), 4u);

  struct Row {
    double x, y;
    std::optional<std::int32_t> record;
  };
  const Row rows[] = {
      {20, 10.5, 0},        // on the line
      {40, 10, 1},          // where the line crosses the outline's left edge: the outline is drawn later
      {50, 15, 1},          // its bottom edge
      {50, 12, 1},          // inside the outline, far from its edges
      {70.1, 70.2, 3},      // on the text
      {50.4, 80, 4},        // near the vertical line
      {95, 95, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
    const auto hit = model.HitTest(row.x, row.y, 0.6);
    EXPECT_EQ(hit ? std::optional<std::int32_t>(model.Elements()[*hit].recordIndex) : std::nullopt, row.record);
  }
  // Far, infinite and NaN points stay on the grid's edge cells (checked by the sanitizer run).
  EXPECT_FALSE(model.HitTest(1e300, -1e300, 1.0));
  EXPECT_TRUE(model.HitTest(50, 50, std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(model.HitTest(std::nan(""), 50, 1.0));

  // Log lines: 80 header lines, then each record's; the other record's lines are no element's.
  EXPECT_EQ(model.LogSpanOf(0).first, 80u);
  EXPECT_EQ(model.ElementAtLogLine(81), 0u);
  EXPECT_EQ(model.ElementAtLogLine(model.LogSpanOf(1).first), 1u);
  EXPECT_FALSE(model.ElementAtLogLine(model.LogSpanOf(2).first - 1));  // the other record
  EXPECT_FALSE(model.ElementAtLogLine(79));
  EXPECT_EQ(model.ElementAtLogLine(log.size() - 1), 3u);
}

// Scans `bytes` into `model` as the window does, texts 0.2 units a pixel.
void Scan(const std::string& bytes, DrawingModel& model) {
  test::TempDir dir;
  test::WriteFileBytes(dir.Path("d.dwg"), bytes);
  model.SetTextScale(0.2);
  RecordLog log;
  ASSERT_TRUE(ScanDrawingFile(dir.Path("d.dwg"), TextAssembly::RawBytes, log, model));
}

bool BoxesMeet(const DrawingBox& a, const DrawingBox& b) {
  return a.right >= b.left && a.left <= b.right && a.bottom >= b.top && a.top <= b.bottom;
}

// What the index must agree with, worked out element by element: a line
// meets a box where its segment does, anything else where its box does.
bool Meets(const DrawingModel& model, const DecodedElement& e, const DrawingBox& box) {
  if (e.kind == ElementKind::Line) {
    return ClipSegment(e.x, e.y, double(e.x) + e.a, double(e.y) + e.b, {box.left, box.top, box.right, box.bottom})
        .has_value();
  }
  return BoxesMeet(model.Box(e), box);
}

double Distance(const DrawingModel& model, const DecodedElement& e, double x, double y) {
  if (e.kind == ElementKind::Line) {
    const double dx = e.a, dy = e.b, length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((x - e.x) * dx + (y - e.y) * dy) / length2, 0.0, 1.0) : 0.0;
    return std::hypot(x - (e.x + t * dx), y - (e.y + t * dy));
  }
  const DrawingBox b = model.Box(e);  // inside an outline or a text is on it
  return std::hypot(std::max({b.left - x, 0.0, x - b.right}), std::max({b.top - y, 0.0, y - b.bottom}));
}

std::optional<std::size_t> LastWithin(const DrawingModel& model, double x, double y, double tolerance) {
  for (std::size_t i = model.Elements().size(); i-- > 0;) {
    if (Distance(model, model.Elements()[i], x, y) <= tolerance) return i;
  }
  return std::nullopt;
}

// Short wires and small outlines on a sheet, then lines and outlines of every
// size up to the whole 16-bit range and past the sheet on every side, texts
// among them.
std::string CrowdedDrawing(std::uint32_t seed, int records) {
  std::mt19937 random(seed);
  const auto next = [&](std::int32_t below) { return static_cast<std::int32_t>(random() % below); };
  const auto i16 = [](std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); };
  DrawingBytes d;
  d.Header(3000, 2000);
  for (int i = 0; i < records; ++i) {
    const std::int32_t x = next(3000), y = next(2000);
    switch (next(8)) {
      case 0: case 1: d.Line(i16(x), i16(y), i16(next(60) - 30), i16(next(60) - 30)); break;
      case 2: d.Component(i16(x), i16(y), i16(next(80) - 10), i16(next(80) - 10), 1, 1); break;
      case 3: d.Text(i16(x), i16(y), static_cast<std::uint8_t>(next(256)), "T" + std::to_string(i)); break;
      case 4:  // a long line, anywhere in the range
        d.Line(i16(next(65536) - 32768), i16(next(65536) - 32768), i16(next(65536) - 32768),
               i16(next(65536) - 32768));
        break;
      case 5: d.Line(i16(x - 3000), i16(y - 2000), i16(next(6000)), i16(next(4000))); break;  // across the sheet
      case 6:  // an outline of any size, a few as large as the range
        if (next(10) == 0) {
          d.Component(i16(next(65536) - 32768), i16(next(65536) - 32768), i16(next(40000) - 5000),
                      i16(next(40000) - 5000), 2, 1);
        } else {
          d.Component(i16(x - 200), i16(y - 200), i16(next(1000) - 100), i16(next(800) - 100), 2, 1);
        }
        break;
      default: d.Line(i16(x), i16(y), 0, 0); break;  // a point
    }
  }
  return d.Bytes();
}

TEST(DrawingModel, AClickInsideAnOutlinePicksTheElementDrawnLastThere) {
  DrawingModel model;
  Scan(DrawingBytes()
           .Header(100, 100)
           .Component(10, 10, 80, 80, 1, 1)    // 0: 10..90 x 10..90
           .Line(0, 50, 100, 0)                // 1: over the outline's inside at y = 50
           .Component(20, 40, 20, 20, 2, 1)    // 2: 20..40 x 40..60, inside the first, over the line
           .Component(70, 70, -15, -15, 3, 1)  // 3: drawn with a negative size: 55..70 x 55..70
           .Bytes(),
       model);
  ASSERT_EQ(model.Elements().size(), 4u);
  struct Row {
    double x, y;
    std::optional<std::size_t> element;
  };
  const Row rows[] = {
      {15, 80, 0},   {89.9, 20, 0}, {50, 50.4, 1}, {80, 49.5, 1}, {30, 45, 2},
      {30, 50, 2},   {60, 65, 3},   {70, 55, 3},   {95, 95, std::nullopt}, {5, 20, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.x) + "," + std::to_string(row.y));
    EXPECT_EQ(model.HitTest(row.x, row.y, 0.6), row.element);
  }
}

TEST(DrawingModel, PicksAgreeWithTheElementDrawnLastWithinTheTolerance) {
  DrawingModel model;
  Scan(CrowdedDrawing(7, 4000), model);
  const auto& elements = model.Elements();
  ASSERT_GT(elements.size(), 3000u);
  std::mt19937 random(11);
  const auto uniform = [&](double low, double high) { return low + (high - low) * (random() / 4294967296.0); };
  int onLongLines = 0, hits = 0;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const DecodedElement& e = elements[i];
    // Anywhere along a long line, and just off it: it or one drawn later there.
    if (e.kind != ElementKind::Line || std::hypot(e.a, e.b) < 1000) continue;
    ++onLongLines;
    for (const double t : {0.0, 0.013, 0.25, 0.5, 0.77, 0.999, 1.0}) {
      const double x = e.x + t * e.a + 1.5, y = e.y + t * e.b - 1.0;
      SCOPED_TRACE(std::to_string(i) + " at " + std::to_string(t));
      const auto hit = model.HitTest(x, y, 2.0);
      ASSERT_TRUE(hit);
      EXPECT_GE(*hit, i);
      EXPECT_EQ(hit, LastWithin(model, x, y, 2.0));
    }
  }
  EXPECT_GT(onLongLines, 500);
  for (int k = 0; k < 3000; ++k) {  // on the sheet and far off it, with small and large tolerances
    const double x = k % 3 ? uniform(-100, 3100) : uniform(-40000, 70000);
    const double y = k % 3 ? uniform(-100, 2100) : uniform(-40000, 70000);
    const double tolerance = k % 5 ? uniform(0, 3) : uniform(0, 500);
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y) + " within " + std::to_string(tolerance));
    const auto hit = model.HitTest(x, y, tolerance);
    EXPECT_EQ(hit, LastWithin(model, x, y, tolerance));
    hits += hit.has_value();
  }
  EXPECT_GT(hits, 1000);
}

TEST(DrawingModel, ElementsInABoxAreThoseMeetingItOnceEachInFileOrder) {
  DrawingModel model;
  Scan(CrowdedDrawing(3, 5000), model);
  const auto& elements = model.Elements();
  std::mt19937 random(5);
  const auto uniform = [&](double low, double high) { return low + (high - low) * (random() / 4294967296.0); };
  std::vector<std::uint32_t> found = {12345};  // replaced, not added to
  std::size_t total = 0;
  for (int k = 0; k < 400; ++k) {
    // Views of every size from a point to past the whole range, on the sheet and off it.
    const double side = std::pow(10.0, uniform(-1, 5.2)) * (k % 7 == 0 ? 0 : 1);
    const double aspect = uniform(0.25, 4);
    const double x = k % 4 ? uniform(-200, 3200) : uniform(-50000, 50000);
    const double y = k % 4 ? uniform(-200, 2200) : uniform(-50000, 50000);
    const DrawingBox box{x, y, x + side * aspect, y + side};
    std::vector<std::uint32_t> expected;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      if (Meets(model, elements[i], box)) expected.push_back(static_cast<std::uint32_t>(i));
    }
    model.ElementsIn(box, found);
    SCOPED_TRACE(std::to_string(box.left) + "," + std::to_string(box.top) + " " + std::to_string(box.right) + "," +
                 std::to_string(box.bottom));
    ASSERT_EQ(found, expected);
    total += found.size();
  }
  EXPECT_GT(total, 20000u);  // not all nothing

  // A line meets a box where the segment does, not where its corners' box does.
  DrawingModel lines;
  Scan(DrawingBytes().Header(100, 100).Line(0, 0, 100, 100).Component(200, 0, 50, 50, 1, 1).Bytes(), lines);
  struct Row {
    DrawingBox box;
    std::vector<std::uint32_t> elements;
  };
  const Row rows[] = {
      {{80, 0, 100, 20}, {}},          // the line's box's corner, away from the line
      {{45, 45, 55, 55}, {0}},         // across it
      {{100, 100, 110, 110}, {0}},     // its end, on the edge
      {{210, 10, 220, 20}, {1}},       // inside the outline
      {{0, 0, 250, 0}, {0, 1}},        // a box of no height along their tops
      {{101, -5, 199.9, 105}, {}},     // between them
  };
  for (const Row& row : rows) {
    lines.ElementsIn(row.box, found);
    EXPECT_EQ(found, row.elements) << row.box.left << "," << row.box.top;
  }
}

TEST(DrawingModel, TheExtentHoldsEveryElementAndIsNothingWithoutOne) {
  DrawingModel empty;
  Scan(DrawingBytes().Header(100, 100).Other(7, 0, 0, 0, 0).Bytes(), empty);
  EXPECT_FALSE(empty.Extent());
  std::vector<std::uint32_t> found = {1};
  empty.ElementsIn({-1e9, -1e9, 1e9, 1e9}, found);
  EXPECT_TRUE(found.empty());
  EXPECT_FALSE(empty.HitTest(0, 0, 1e9));

  DrawingModel model;
  Scan(DrawingBytes()
           .Header(100, 100)
           .Line(-300, 50, 100, -400)          // -300..-200 x -350..50
           .Component(10, 10, -50, 30, 1, 1)   // -40..10 x 10..40
           .Text(32000, 32000, 0xE0, "WIDE")   // past the last coordinate its record can hold
           .Bytes(),
       model);
  ASSERT_EQ(model.Elements().size(), 3u);
  const DrawingBox text = model.Box(model.Elements()[2]);
  const auto extent = model.Extent();
  ASSERT_TRUE(extent);
  EXPECT_DOUBLE_EQ(extent->left, -300);
  EXPECT_DOUBLE_EQ(extent->top, -350);
  EXPECT_DOUBLE_EQ(extent->right, text.right);
  EXPECT_DOUBLE_EQ(extent->bottom, text.bottom);
  EXPECT_GT(text.right, 32000);
}

TEST_F(ViewPictureTest, AViewOfTheKeptDrawingIsThePictureItsScanDraws) {
  // The kept drawing draws only what its index finds in the view; what it
  // leaves out would not have shown.
  const std::string drawings[] = {test::RandomDrawing(4, 3000), CrowdedDrawing(9, 3000)};
  for (const std::string& bytes : drawings) {
    // Its texts measured as the window's plotter draws them.
    ScannedDrawing drawing(kReaderBox);
    test::WriteFileBytes(dir.Path("k.dwg"), bytes);
    RecordLog log;
    ASSERT_TRUE(ScanDrawingFile(dir.Path("k.dwg"), TextAssembly::RawBytes, log, drawing));
    const DrawingModel& model = drawing.Model();
    const SheetSize sheet = model.Sheet();
    const ViewRect views[] = {
        {sheet.x * 0.375, sheet.y * 0.375, sheet.x * 0.625, sheet.y * 0.625},
        {sheet.x * 0.5, sheet.y * 0.25, sheet.x * 0.5 + 8, sheet.y * 0.25 + 6},
        {-sheet.x * 1.0, -sheet.y * 0.5, -sheet.x * 0.25, 0},
        {-sheet.x * 1.5, -sheet.y * 1.5, sheet.x * 2.5, sheet.y * 2.5},
    };
    for (const ViewRect& view : views) {
      SCOPED_TRACE(std::to_string(view.left) + "," + std::to_string(view.top));
      const QImage scanned = Picture(bytes, view);
      SheetPlotter plotter(kReaderBox);
      PlotDrawing(model, view, plotter);
      EXPECT_EQ(plotter.Surface().Image(), scanned);
    }
  }
}

// Zoomed, a text shows when any part of it is in view, never past the frame.
TEST_F(ViewPictureTest, AZoomedTextShowsWhileAnyOfItIsInViewCutAtTheFrame) {
  const std::string sheet = DrawingBytes().Header(1000, 1000).Bytes();
  // Its anchor left of and above the view; its letters reach in, and far out past the right.
  const std::string text =
      DrawingBytes().Header(1000, 1000).Text(395, 395, kHeight3, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW").Bytes();
  const ViewRect view{400, 396, 500, 496};
  const QImage before = Picture(sheet, view), after = Picture(text, view);
  int inside = 0, outside = 0;
  for (int y = 0; y < after.height(); ++y) {
    for (int x = 0; x < after.width(); ++x) {
      if (after.pixel(x, y) == before.pixel(x, y)) continue;
      const bool inFrame = x > frame.left && x <= frame.right && y >= frame.top && y < frame.bottom;
      (inFrame ? inside : outside) += 1;
    }
  }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
}

// A text is picked where it is drawn, across its whole width, on a sheet
// whose units are far wider than high, and no further.
TEST(DrawingViewPicking, ATextIsPickedWhereItsLettersAreDrawn) {
  test::TempDir dir;
  const std::string drawing = DrawingBytes().Header(6000, 400).Text(100, 100, kHeight3, "ABCDEFGHIJKLMNOP")
                                  .Line(3000, 300, 10, 0).WriteTo(dir.Path("d.dwg"));
  auto scanned = std::make_unique<ScannedDrawing>(kReaderBox);
  RecordLog log;
  ASSERT_TRUE(ScanDrawingFile(drawing, TextAssembly::RawBytes, log, *scanned));
  DrawingView view(kReaderBox);
  view.Adopt(std::move(scanned));
  const QRect box = view.Plotter().TextBox(100, 100, 3, "ABCDEFGHIJKLMNOP");
  ASSERT_GT(box.width(), 30);
  const double middle = box.center().y();
  for (const double x : {box.left() + 1.0, box.center().x() + 0.0, box.right() - 1.0}) {
    EXPECT_EQ(view.ElementAt(QPointF(x, middle)), 0u) << x;
  }
  EXPECT_FALSE(view.ElementAt(QPointF(box.right() + 12, middle)));
  EXPECT_FALSE(view.ElementAt(QPointF(box.center().x(), box.bottom() + 12)));
}

// Records far off the sheet (past the four sheets a view reaches around it)
// can be reached: fitted, zoomed to and panned to.
TEST(DrawingViewReach, EveryElementCanBeReachedHoweverFarOffTheSheet) {
  test::TempDir dir;
  const std::string drawing = DrawingBytes()
                                  .Header(1000, 600)
                                  .Line(100, 100, 50, 0)               // on the sheet
                                  .Line(200, 1570, 30, 0)              // 2.6 sheets down
                                  .Component(-3500, 20, 10, 20, 1, 1)  // 3.5 sheets left
                                  .Text(9000, 100, kHeight3, "FAR")
                                  .WriteTo(dir.Path("d.dwg"));
  auto scanned = std::make_unique<ScannedDrawing>(kReaderBox);
  RecordLog log;
  ASSERT_TRUE(ScanDrawingFile(drawing, TextAssembly::RawBytes, log, *scanned));
  DrawingView view(kReaderBox);
  view.Adopt(std::move(scanned));
  const auto holds = [&](const DrawingBox& box) {
    const ViewRect v = view.CurrentView();
    return v.left <= box.left && box.right <= v.right && v.top <= box.top && box.bottom <= v.bottom;
  };
  ASSERT_EQ(view.Model().Elements().size(), 4u);
  view.FitAllElements();
  const DrawingBox extent = *view.Model().Extent();
  EXPECT_TRUE(holds(extent));
  for (std::size_t i = 0; i < view.Model().Elements().size(); ++i) {
    SCOPED_TRACE(i);
    const DrawingBox box = view.Model().Box(view.Model().Elements()[i]);
    view.SetView(std::nullopt);
    view.Highlight(i, true);  // brought into view by panning
    EXPECT_TRUE(holds(box));
    view.ZoomToSelection();
    EXPECT_TRUE(holds(box));
  }
}

// Given the file's size, the scan's picture is drawn on a thread behind the
// scan: the same pixels as drawing each record as it comes, also when the
// size given is too small and the drawing goes on in the scan part-way.
TEST(ScannedDrawingTest, APictureDrawnBehindTheScanHasTheSamePixels) {
  test::TempDir dir;
  const std::string bytes = test::RandomDrawing(11, 20000);
  test::WriteFileBytes(dir.Path("r.dwg"), bytes);
  const auto picture = [&](std::uint64_t expected) {
    ScannedDrawing drawing(kReaderBox);
    if (expected) drawing.ExpectFileBytes(expected);
    RecordLog log;
    EXPECT_TRUE(ScanDrawingFile(dir.Path("r.dwg"), TextAssembly::RawBytes, log, drawing));
    drawing.ScanOver();
    EXPECT_GT(drawing.Model().Elements().size(), 10000u);
    EXPECT_EQ(drawing.DrewBehind(), expected != 0);
    return drawing.Plotter().Surface().Image().copy();
  };
  const QImage alongside = picture(0);
  EXPECT_EQ(picture(bytes.size()), alongside);
  EXPECT_EQ(picture(bytes.size() / 3), alongside);  // room runs out a third of the way
}

}  // namespace
}  // namespace dwg
