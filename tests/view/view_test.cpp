// Views of the drawing: their geometry as plain values, the pictures a view
// draws, and finding the element under a point.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scanner/drawing_scanner.h"
#include "support/drawing_bytes.h"
#include "support/temp_dir.h"
#include "view/drawing_model.h"
#include "view/sheet_plotter.h"
#include "view/view_mapping.h"
#include "view/view_rect.h"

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
  EXPECT_EQ(ZoomedAbout(WholeSheet({0, 300}), {0, 300}, 2, 0, 0), WholeSheet({0, 300}));  // a side of 0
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
      {50, 12, std::nullopt},  // inside the outline, far from its edges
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
  EXPECT_EQ(model.Elements()[0].logLine, 80u);
  EXPECT_EQ(model.ElementAtLogLine(81), 0u);
  EXPECT_EQ(model.ElementAtLogLine(model.Elements()[1].logLine), 1u);
  EXPECT_FALSE(model.ElementAtLogLine(model.Elements()[2].logLine - 1));  // the other record
  EXPECT_FALSE(model.ElementAtLogLine(79));
  EXPECT_EQ(model.ElementAtLogLine(log.size() - 1), 3u);
}

}  // namespace
}  // namespace dwg
