// dwg2pads --png writes the picture the drawing window shows after the same scan.

#include <QImage>
#include <gtest/gtest.h>

#include "app/build_settings.h"
#include "app/drawing_session.h"
#include "support/drawing_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "view/tform2.h"

namespace dwg {
namespace {

// Takes one drawing down two routes, the program as a separate process and a window scanned in
// this one, and compares the pixels. It does so per build, as each has its own picture size.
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
    ASSERT_TRUE(session.Scan(drawing, &form2));
    const QImage shown = form2.Plotter().Surface().Image();
    const QImage written(QString::fromStdString(png));
    EXPECT_EQ(written.size(), QSize(build.paintBox.width, build.paintBox.height));
    // QImage's == also compares pixel formats, so the loaded PNG is brought to the format of the
    // window's picture first.
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), shown);
  }
}

TEST(PngOutput, AViewIsDrawnAsTheWindowDrawsIt) {
  test::TempDir dir;
  // The line starts at -500 and extends 3000, to 2500, so it runs past both sides of the 1000 wide
  // sheet and has to be cut at the view's edges.
  const std::string drawing = test::DrawingBytes().Header(1000, 600).Line(-500, 20, 3000, 200)
                                  .Component(100, 100, 50, 80, 1, 1).Text(120, 110, 0x40, "U1")
                                  .WriteTo(dir.Path("d.dwg"));
  const BuildSettings& build = QuillonBuild();
  // Each call overwrites v.png, but the image returned is already in memory, so two calls can be
  // compared. The PADS text is not wanted here and goes to /dev/null.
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
  ASSERT_TRUE(session.Scan(drawing, &form2));
  // The window gets its view after the scan and must draw again from what it holds; the program
  // has the view from the start. Both have to end in the same pixels.
  form2.SetView(ViewRect{-100, 50, 300, 290});
  form2.Redraw();
  EXPECT_EQ(picture({"--view", "-100,50,300,290"}), form2.Plotter().Surface().Image());
}

}  // namespace
}  // namespace dwg
