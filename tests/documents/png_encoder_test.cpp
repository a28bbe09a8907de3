// PNG files of pictures of few and many colours, read back by outside
// readers (libpng through Qt, pngcheck, Pillow): the same pixels.

#include "documents/png_encoder.h"

#include <QImage>
#include <gtest/gtest.h>

#include <random>

#include "scanner/failure.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace dwg {
namespace {

// A picture of `colours` colours (opaque), runs of one colour and single pixels.
QImage Picture(int width, int height, int colours, std::uint32_t seed) {
  std::mt19937 random(seed);
  QImage image(width, height, QImage::Format_RGB32);
  std::vector<QRgb> palette;
  for (int i = 0; i < colours; ++i) palette.push_back(qRgb(int(random() % 256), int(random() % 256), i % 256));
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width;) {
      const QRgb colour = palette[random() % palette.size()];
      for (int run = 1 + static_cast<int>(random() % 30); run > 0 && x < width; --run) row[x++] = colour;
    }
  }
  for (int i = 0; i < colours && i < width * height; ++i) image.setPixel(i % width, i / width, palette[i]);  // each once
  return image;
}

// The pixels as RGB bytes, row by row.
std::string Rgb(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  std::string bytes;
  for (int y = 0; y < rgb.height(); ++y) {
    bytes.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), static_cast<std::size_t>(rgb.width()) * 3);
  }
  return bytes;
}

TEST(PngEncoder, EveryReaderShowsThePicturesPixels) {
  test::TempDir dir;
  struct Case {
    int width, height, colours;
    const char* depth;  // what the file should use
  };
  // One colour to more than a palette holds; widths that fill no whole byte.
  const Case cases[] = {{905, 641, 1, "1-bit palette"}, {33, 7, 2, "1-bit palette"}, {905, 641, 3, "2-bit palette"},
                        {13, 40, 4, "2-bit palette"},   {77, 5, 5, "4-bit palette"},   {31, 31, 17, "8-bit palette"},
                        {64, 64, 256, "8-bit palette"}, {50, 50, 300, "24-bit RGB"},   {1, 1, 1, "1-bit palette"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    const QImage picture = Picture(c.width, c.height, c.colours, static_cast<std::uint32_t>(c.width + c.colours));
    const std::string path = dir.Path("p.png");
    StringSink sink;
    WritePng(picture, sink, path);
    test::WriteFileBytes(path, sink.text);

    const QImage read(QString::fromStdString(path));
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(Rgb(read), Rgb(picture));
    const test::ProgramRun check = test::RunProgram("/usr/bin/pngcheck", {"-v", path});
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_NE(check.output.find(c.depth), std::string::npos) << check.output;
    test::WriteFileBytes(dir.Path("p.rgb"), Rgb(picture));
    const test::ProgramRun pillow = test::RunProgram(
        "/usr/bin/python3", {"-c",
                             "import sys; from PIL import Image\n"
                             "a = Image.open(sys.argv[1]).convert('RGB').tobytes()\n"
                             "sys.exit(0 if a == open(sys.argv[2], 'rb').read() else 3)",
                             path, dir.Path("p.rgb")});
    EXPECT_EQ(pillow.status, 0) << pillow.output;
  }
}

TEST(PngEncoder, APictureWithoutPixelsCannotBeEncoded) {
  StringSink sink;
  try {
    WritePng(QImage(), sink, "empty.png");
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(Message(failure, FailureReader::Converter), "Cannot encode picture empty.png");
  }
  EXPECT_TRUE(sink.text.empty());
}

}  // namespace
}  // namespace dwg
