// The SVG and PDF writers on their own, below the program: a small picture
// drawn through each document device, then read by outside readers (xmllint
// and rsvg-convert, qpdf and pdftotext), its text as drawn, markup and
// Latin-1 included.

#include "documents/picture_device.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include "scanner/byte_sink.h"
#include "scanner/failure.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace dwg {
namespace {

// A picture of a few of every kind of call a plot makes, its text `text`.
void DrawAPicture(QPaintDevice& device, const QString& text) {
  QPainter painter(&device);
  painter.fillRect(QRect(0, 0, 200, 120), Qt::black);
  painter.setPen(QPen(Qt::white, 1));
  painter.drawLine(10, 10, 190, 10);
  painter.drawLine(10, 10, 100, 110);
  painter.setPen(QPen(Qt::yellow, 1));
  painter.drawRect(20, 20, 60, 40);
  QPainterPath path;
  path.moveTo(120, 30);
  path.lineTo(180, 90);
  path.lineTo(120, 90);
  path.closeSubpath();
  painter.drawPath(path);
  painter.setClipRect(QRect(0, 60, 200, 60));
  QFont font(QStringLiteral("Liberation Mono"));
  font.setPixelSize(12);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QPointF(10, 100), text);
}

std::string Written(PictureFormat format, const QString& text) {
  StringSink sink;
  PictureDevice device(format, 200, 120, sink);
  DrawAPicture(device.Device(), text);
  device.Finish("p");
  return sink.text;
}

TEST(VectorWriters, AnSvgIsWellFormedRendersAndHoldsItsTextAsDrawn) {
  test::TempDir dir;
  const QString text = QString::fromLatin1("M\xDCLLER <R1> & 5%");
  test::WriteFileBytes(dir.Path("p.svg"), Written(PictureFormat::Svg, text));
  const test::ProgramRun parsed = test::RunProgram("/usr/bin/xmllint", {"--noout", dir.Path("p.svg")});
  EXPECT_EQ(parsed.status, 0) << parsed.output;
  const test::ProgramRun rendered =
      test::RunProgram("/usr/bin/rsvg-convert", {"-o", dir.Path("p.png"), dir.Path("p.svg")});
  EXPECT_EQ(rendered.status, 0) << rendered.output;
  // The text, read back by the XML reader: UTF-8, its markup escaped.
  const test::ProgramRun shown = test::RunProgram(
      "/usr/bin/xmllint", {"--xpath", "string(//*[local-name()='text'][1])", dir.Path("p.svg")});
  EXPECT_EQ(shown.output, "M\xC3\x9CLLER <R1> & 5%\n");
}

TEST(VectorWriters, APdfPassesQpdfAndItsTextIsExtractedAsDrawn) {
  test::TempDir dir;
  const QString text = QString::fromLatin1("M\xDCLLER <R1> & 5%");
  test::WriteFileBytes(dir.Path("p.pdf"), Written(PictureFormat::Pdf, text));
  const test::ProgramRun checked = test::RunProgram("/usr/bin/qpdf", {"--check", dir.Path("p.pdf")});
  EXPECT_EQ(checked.status, 0) << checked.output;
  const test::ProgramRun extracted = test::RunProgram("/usr/bin/pdftotext", {dir.Path("p.pdf"), "-"});
  EXPECT_EQ(extracted.status, 0) << extracted.output;
  EXPECT_NE(extracted.output.find("M\xC3\x9CLLER <R1> & 5%"), std::string::npos) << extracted.output;
}

// A document device nothing was drawn on has no picture to write: said so.
TEST(VectorWriters, NothingDrawnIsNoPicture) {
  for (const PictureFormat format : {PictureFormat::Svg, PictureFormat::Pdf}) {
    StringSink sink;
    PictureDevice device(format, 200, 120, sink);
    try {
      device.Finish("p");
      ADD_FAILURE() << "a picture of nothing was written";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.Kind(), FailureKind::CannotEncodePicture);
    }
  }
}

}  // namespace
}  // namespace dwg
