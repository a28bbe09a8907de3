// dwg2pads --png writes the picture the drawing window shows after the same scan.

#include <QImage>
#include <gtest/gtest.h>

#include "session/build_settings.h"
#include "session/drawing_session.h"
#include "support/drawing_bytes.h"
#include "support/sample_drawings.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "windows/drawing_window.h"

namespace dwg {
namespace {

TEST(PngOutput, IsTheDrawingWindowsPictureInEachBuild) {
  test::TempDir dir;
  const std::string drawing = test::DrawingBytes().Header(1000, 600).Line(10, 20, 300, 200)
                                  .Component(100, 100, 50, 80, 1, 1).Text(400, 300, 0x80, "R1|10K")
                                  .WriteTo(dir.Path("d.dwg"));
  for (const char* name : {"quillon", "tarnwick"}) {
    SCOPED_TRACE(name);
    const BuildSettings& build = *BuildByName(name);
    const std::string png = dir.Path(std::string(name) + ".png");
    const auto run = test::RunProgram(DWG2PADS_PATH, {"--build", name, "-o", dir.Path("d.txt"), "--png", png, drawing});
    ASSERT_EQ(run.status, 0) << run.output;

    TForm2 form2(build.drawingWindow, build.paintBox);
    DrawingSession session(build);
    auto scanned = form2.NewDrawing();
    session.Scan(drawing, scanned.get());
    form2.Adopt(std::move(scanned));
    const QImage shown = form2.Plotter().Surface().Image();
    const QImage written(QString::fromStdString(png));
    EXPECT_EQ(written.size(), QSize(build.paintBox.width, build.paintBox.height));
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), shown);
  }
}

TEST(PngOutput, AViewIsDrawnAsTheWindowDrawsIt) {
  test::TempDir dir;
  const std::string drawing = test::DrawingBytes().Header(1000, 600).Line(-500, 20, 3000, 200)
                                  .Component(100, 100, 50, 80, 1, 1).Text(120, 110, 0x40, "U1")
                                  .WriteTo(dir.Path("d.dwg"));
  const BuildSettings& build = QuillonBuild();
  const auto picture = [&](const std::vector<std::string>& view) {
    std::vector<std::string> args{"--build", "quillon", "-o", "/dev/null", "--png", dir.Path("v.png")};
    args.insert(args.end(), view.begin(), view.end());
    args.push_back(drawing);
    const auto run = test::RunProgram(DWG2PADS_PATH, args);
    EXPECT_EQ(run.status, 0) << run.output;
    return QImage(QString::fromStdString(dir.Path("v.png"))).convertToFormat(QImage::Format_RGB32);
  };
  EXPECT_EQ(picture({"--view", "0,0,1000,600"}), picture({}));  // the whole sheet is the default picture

  TForm2 form2(build.drawingWindow, build.paintBox);
  DrawingSession session(build);
  auto scanned = form2.NewDrawing();
  session.Scan(drawing, scanned.get());
  form2.Adopt(std::move(scanned));
  form2.SetView(ViewRect{-100, 50, 300, 290});
  form2.Redraw();
  EXPECT_EQ(picture({"--view", "-100,50,300,290"}), form2.Plotter().Surface().Image());

  // Zoomed in, the lines of a text split at '|' stay apart as its letters grow:
  // two bands of ink rows, not one (in paper colours, the ink alone is black).
  test::DrawingBytes().Header(1000, 600).Text(100, 100, 0x40, "W|W").WriteTo(drawing);
  const QImage zoomed = picture({"--paper", "--view", "95,90,135,130"});
  int bands = 0;
  bool inBand = false;
  for (int y = 0; y < zoomed.height(); ++y) {
    bool ink = false;
    for (int x = 0; x < zoomed.width() && !ink; ++x) ink = zoomed.pixel(x, y) == qRgb(0, 0, 0);
    if (ink && !inBand) ++bands;
    inBand = ink;
  }
  EXPECT_EQ(bands, 2);

  // A sheet with a side of 0 cannot be zoomed in the window: a view draws it whole.
  test::DrawingBytes().Header(0, 600).Line(-5, 20, 30, 200).WriteTo(drawing);
  EXPECT_EQ(picture({"--view", "-100,50,300,290"}), picture({}));
}

// Pictures made by dwg2pads before the view, export and speed work, as
// hashes of their decoded pixels: the picture of every scan stays the same
// pixel for pixel, whatever the encoding (now an indexed PNG).
// --scale N draws the picture a screen of pixel ratio N shows: N times the
// pixels each way, every line and dot of the picture covering its N x N block.
TEST(PngOutput, AScaledPictureIsTheSamePictureAtMorePixels) {
  test::TempDir dir;
  // Axis-parallel lines: a slanted one is stepped anew at each resolution.
  const std::string drawing = test::DrawingBytes().Header(1000, 600).Line(-500, 20, 3000, 0).Line(100, 500, 0, -400)
                                  .Component(100, 100, 50, 80, 1, 1).WriteTo(dir.Path("d.dwg"));
  const auto picture = [&](const char* scale, const char* name) {
    std::vector<std::string> args{"-o", "/dev/null", "--png", dir.Path(name)};
    if (*scale) args.insert(args.end(), {"--scale", scale});
    args.push_back(drawing);
    const auto run = test::RunProgram(DWG2PADS_PATH, args);
    EXPECT_EQ(run.status, 0) << run.output;
    return QImage(QString::fromStdString(dir.Path(name))).convertToFormat(QImage::Format_RGB32);
  };
  const QImage one = picture("", "1.png");
  EXPECT_EQ(picture("1", "same.png"), one);
  for (const int n : {2, 3}) {
    const QImage scaled = picture(std::to_string(n).c_str(), "n.png");
    ASSERT_EQ(scaled.size(), one.size() * n);
    // Inside the frame, below the y axis' caption (no texts there in this
    // drawing): each pixel's colour is in its block.
    int missing = 0;
    for (int y = 60; y < one.height() - 100; ++y) {
      for (int x = 10; x < one.width() - 100; ++x) {
        bool found = false;
        for (int dy = 0; dy < n && !found; ++dy) {
          for (int dx = 0; dx < n && !found; ++dx) found = scaled.pixel(x * n + dx, y * n + dy) == one.pixel(x, y);
        }
        missing += !found;
      }
    }
    EXPECT_EQ(missing, 0) << "scale " << n;
  }
}

TEST(PngOutput, PicturesAreThePixelsTheyHaveAlwaysBeen) {
  struct Golden {
    const char* drawing;
    const char* build;
    std::uint64_t hash;
  };
  const Golden golden[] = {
      {"sample", "quillon", 0xd0e0a955ae1257dcull},   {"sample", "tarnwick", 0x2534e12e1e39d32cull},
      {"random 1", "quillon", 0x7971a2b16b45c4d3ull}, {"random 1", "tarnwick", 0x272fffbce5532308ull},
      {"random 2", "quillon", 0x5b54424408228eb2ull}, {"random 2", "tarnwick", 0x39c64cf755fce4a6ull},
      {"random 3", "quillon", 0x494c1e7baed87826ull}, {"random 3", "tarnwick", 0x8a34783a70807a7bull},
  };
  test::TempDir dir;
  const auto pixelHash = [](const QImage& decoded) {
    const QImage image = decoded.convertToFormat(QImage::Format_RGB32);
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a over each row's pixels
    for (int y = 0; y < image.height(); ++y) {
      const uchar* line = image.constScanLine(y);
      for (int x = 0; x < image.width() * 4; ++x) hash = (hash ^ line[x]) * 1099511628211ull;
    }
    return hash;
  };
  for (const Golden& g : golden) {
    SCOPED_TRACE(std::string(g.drawing) + " " + g.build);
    std::string drawing = SAMPLE_DRAWING;
    if (std::string(g.drawing) != "sample") {
      drawing = dir.Path("random.dwg");
      test::WriteFileBytes(drawing, test::RandomDrawing(static_cast<std::uint32_t>(g.drawing[7] - '0'), 300));
    }
    const auto run = test::RunProgram(DWG2PADS_PATH, {"--build", g.build, "-o", "/dev/null", "--png", dir.Path("p.png"), drawing});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(pixelHash(QImage(QString::fromStdString(dir.Path("p.png")))), g.hash);
  }
}

}  // namespace
}  // namespace dwg
