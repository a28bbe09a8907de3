// Pixel tests of the picture that a scan draws.

#include "plotting/sheet_plotter.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

#include "scanner/drawing_scanner.h"
#include "support/drawing_bytes.h"
#include "support/temp_dir.h"
#include "plotting/fonts.h"

namespace dwg {
namespace {

using test::DrawingBytes;

const PaintBoxPlace kReaderBox{0, 8, 849, 585};
const PaintBoxPlace kConverterBox{0, 8, 905, 641};
constexpr QRgb kBlack = 0xFF000000, kYellow = 0xFFFFFF00, kWhite = 0xFFFFFFFF;

class SheetPlotterTest : public ::testing::Test {
 protected:
  // The picture after scanning `bytes` with a fresh plotter.
  QImage Picture(const std::string& bytes, const PaintBoxPlace& box = kReaderBox) {
    SheetPlotter plotter(box);
    Scan(bytes, plotter);
    return plotter.Surface().Image().copy();
  }
  void Scan(const std::string& bytes, SheetPlotter& plotter) {
    const std::string path = dir.Path("d.dwg");
    test::WriteFileBytes(path, bytes);
    RecordLog log;
    ASSERT_TRUE(ScanDrawingFile(path, TextAssembly::RawBytes, log, plotter));
  }
  // The pixels that `records` add to the picture of their sheet alone.
  std::vector<QPoint> Added(std::uint16_t sheetX, std::uint16_t sheetY, const std::string& records) {
    const QImage sheet = Picture(DrawingBytes().Header(sheetX, sheetY).Bytes());
    const QImage drawn = Picture(DrawingBytes().Header(sheetX, sheetY).Raw(records).Bytes());
    std::vector<QPoint> added;
    for (int y = 0; y < drawn.height(); ++y) {
      for (int x = 0; x < drawn.width(); ++x) {
        if (drawn.pixel(x, y) != sheet.pixel(x, y)) added.emplace_back(x, y);
      }
    }
    return added;
  }
  static QRect Bounds(const std::vector<QPoint>& points) {
    QRect bounds;
    for (const QPoint& p : points) bounds |= QRect(p, QSize(1, 1));
    return bounds;
  }
  test::TempDir dir;
};

TEST_F(SheetPlotterTest, ClearsToBlackWithAYellowRingThenDrawsTheAxesOnTheFrame) {
  struct Row {
    PaintBoxPlace box;
    PlotFrame frame;
  };
  for (const Row& row : {Row{kReaderBox, {2, 49, 751, 487}}, Row{kConverterBox, {2, 53, 807, 543}}}) {
    const QImage image = Picture(DrawingBytes().Header(1000, 600).Bytes(), row.box);
    ASSERT_EQ(image.size(), QSize(row.box.width, row.box.height));
    const int w = image.width(), h = image.height();
    for (const QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(w / 2, 0)}) {
      EXPECT_EQ(image.pixel(p), kYellow) << p.x() << "," << p.y();
    }
    EXPECT_EQ(image.pixel(w - 2, h - 2), kBlack);
    const PlotFrame& f = row.frame;
    for (int x = f.left; x <= f.right; ++x) ASSERT_EQ(image.pixel(x, f.bottom), kWhite) << x;  // x axis
    for (int y = f.top; y <= f.bottom; ++y) ASSERT_EQ(image.pixel(f.left, y), kWhite) << y;   // y axis
    EXPECT_EQ(image.pixel(f.right + 1, f.bottom), kBlack);
    EXPECT_EQ(image.pixel(f.left, f.top - 1) == kWhite && image.pixel(f.left + 1, f.top - 1) == kWhite &&
                  image.pixel(f.left + 2, f.top - 1) == kWhite,
              false);  // the y axis ends at T
  }
}

TEST_F(SheetPlotterTest, ALineIsTwoPixelsWideWhereTheMappingPutsIt) {
  // Sheet 1000 x 600 on the reader frame: world (100, 550) to (120, 550).
  const auto added = Added(1000, 600, DrawingBytes().Line(105, 55, 20, 0).Bytes());
  const WorldToPixel map(PlotFrame{2, 49, 751, 487}, 0, 1000, 0, 600);
  // The 1-pixel path from column MapX(105) to MapX(125) on row MapY(545),
  // spread one pixel up and left.
  EXPECT_EQ(Bounds(added), QRect(QPoint(map.MapX(105) - 1, map.MapY(545) - 1), QPoint(map.MapX(125), map.MapY(545))));
}

TEST_F(SheetPlotterTest, AnOutlineIsOnePixelWideRectangle) {
  const auto added = Added(1000, 600, DrawingBytes().Component(10, 20, 30, 40, 1, 1).Bytes());
  const WorldToPixel map(PlotFrame{2, 49, 751, 487}, 0, 1000, 0, 600);
  const QRect expected(QPoint(map.MapX(10), map.MapY(580)), QPoint(map.MapX(40), map.MapY(540)));
  EXPECT_EQ(Bounds(added), expected);
  const int perimeter = 2 * (expected.width() + expected.height()) - 4;
  EXPECT_LE(static_cast<int>(added.size()), perimeter);  // no thicker than one pixel
  EXPECT_GE(static_cast<int>(added.size()), perimeter - 12);  // grid dots it crosses were white already
}

TEST_F(SheetPlotterTest, SegmentsAreCutAtTheFrameAndTheNextStartsFromTheUncutEnd) {
  // A sheet of 749 x 438 on the reader frame maps world x to column 2 + x and world y to row 487 - y.
  SheetPlotter plotter(kReaderBox);
  Scan(DrawingBytes().Header(749, 438).Bytes(), plotter);
  const QImage before = plotter.Surface().Image().copy();
  XyGraph& graph = const_cast<XyGraph&>(plotter.Graph());
  plotter.Surface().SetPenWidth(1);
  graph.PlotMoveTo(-102, 387);  // pixel (-100, 100)
  graph.PlotLineTo(98, 387);    // pixel (100, 100)
  graph.PlotMoveTo(300, -100);  // below B
  graph.PlotLineTo(400, -50);   // still below B: nothing
  graph.PlotLineTo(400, 100);   // from (402, 537) up to (402, 387), cut at B
  const QImage after = plotter.Surface().Image();

  EXPECT_EQ(after.pixel(1, 100), before.pixel(1, 100));
  for (int x = 2; x <= 100; ++x) ASSERT_EQ(after.pixel(x, 100), kWhite) << x;
  EXPECT_EQ(after.pixel(101, 100), before.pixel(101, 100));
  for (int y = 387; y <= 487; ++y) ASSERT_EQ(after.pixel(402, y), kWhite) << y;
  for (int y = 488; y < after.height(); ++y) ASSERT_EQ(after.pixel(402, y), before.pixel(402, y)) << y;
}

TEST_F(SheetPlotterTest, TextsAreDrawnWholeWhenTheirAnchorIsInTheFrame) {
  // Sheet 749 x 438 maps drawing x to column 2 + x and drawing y to row 49 + y.
  const int h0 = QFontMetrics(AxisFont()).height();
  EXPECT_TRUE(Added(749, 438, DrawingBytes().Text(-1, 100, 0xE0, "LEFT").Bytes()).empty());  // column 1
  EXPECT_TRUE(Added(749, 438, DrawingBytes().Text(10, -1, 0xE0, "UP").Bytes()).empty());      // row 48

  const QRect nearRight = Bounds(Added(749, 438, DrawingBytes().Text(745, 100, 0xE0, "WIDE").Bytes()));
  EXPECT_EQ(nearRight.left(), 747 + 3);
  EXPECT_GT(nearRight.right(), 751 + 20);  // runs past R, drawn whole

  const QRect one = Bounds(Added(749, 438, DrawingBytes().Text(100, 100, 0xE0, "A").Bytes()));
  const QRect two = Bounds(Added(749, 438, DrawingBytes().Text(100, 100, 0xE0, "A|B").Bytes()));
  EXPECT_GE(one.left(), 102 + 3);
  EXPECT_GE(one.top(), 149);
  EXPECT_LT(one.bottom(), 149 + 16);
  EXPECT_EQ(two.left(), one.left());
  EXPECT_GE(two.bottom(), one.bottom() + h0 - 2);  // B sits h0 below A
  EXPECT_LT(two.bottom(), 149 + h0 + 16);
}

TEST_F(SheetPlotterTest, TextCellHeightIsTwiceTheHeightCode) {
  // The face has no cell of exactly 2 or 10 pixels; the next smaller one stands in.
  for (int code = 1; code <= 8; ++code) {
    const int cell = QFontMetrics(TextFont(2 * code)).height();
    EXPECT_LE(cell, 2 * code) << code;
    EXPECT_GE(cell, 2 * code - 1) << code;
  }
  EXPECT_EQ(QFontMetrics(TextFont(6)).height(), 6);
  EXPECT_TRUE(QFontInfo(TextFont(6)).fixedPitch());
}

TEST_F(SheetPlotterTest, ASheetOfZeroSizeDrawsNoAxisOrNoRecord) {
  const std::string records = DrawingBytes().Line(10, 10, 100, 100).Component(5, 5, 50, 50, 1, 1).Text(20, 20, 0, "T").Bytes();

  const QImage noWidth = Picture(DrawingBytes().Header(0, 600).Raw(records).Bytes());
  const QImage blank = Picture("");  // sheet 0 x 0
  EXPECT_EQ(noWidth, blank);
  for (int y = 1; y < blank.height() - 1; ++y) {
    for (int x = 1; x < blank.width() - 1; ++x) ASSERT_EQ(blank.pixel(x, y), kBlack);
  }

  const QImage noHeight = Picture(DrawingBytes().Header(600, 0).Raw(records).Bytes());
  EXPECT_EQ(noHeight, Picture(DrawingBytes().Header(600, 0).Bytes()));
  EXPECT_EQ(noHeight.pixel(400, 487), kWhite);  // the x axis
  EXPECT_EQ(noHeight.pixel(2, 100), kBlack);    // no y axis
}

TEST_F(SheetPlotterTest, ASecondScanLeavesNothingOfTheFirstAndOtherRecordsDrawNothing) {
  SheetPlotter plotter(kReaderBox);
  Scan(DrawingBytes().Header(1000, 600).Line(0, 0, 1000, 600).Text(10, 10, 0xE0, "FIRST").Bytes(), plotter);
  Scan(DrawingBytes().Header(800, 800).Other(0, 1, 1, 500, 500).Other(4, 1, 1, 500, 500).Bytes(), plotter);
  EXPECT_EQ(plotter.Surface().Image(), Picture(DrawingBytes().Header(800, 800).Bytes()));
}

}  // namespace
}  // namespace dwg
