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
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), shown);
  }
}

}  // namespace
}  // namespace dwg
