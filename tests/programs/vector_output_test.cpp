// Pictures as documents: SVG and PDF from dwg2pads and from the window's
// Export picture... and Print..., checked as their readers see them.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "converter/converter_run.h"
#include "session/build_settings.h"
#include "windows/main_window.h"
#include "support/drawing_bytes.h"
#include "support/run_program.h"
#include "support/sample_drawings.h"
#include "support/temp_dir.h"
#include "support/window_seams.h"
#include "windows/drawing_window.h"

namespace dwg {
namespace {

struct SvgContent {
  bool wellFormed = false;
  QStringList texts;
  int paths = 0;   ///< path, polyline and line elements
  int images = 0;  ///< embedded rasters
};

SvgContent ReadSvg(const std::string& bytes) {
  SvgContent content;
  QXmlStreamReader xml(QByteArray::fromStdString(bytes));
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const auto name = xml.name();
    if (name == QLatin1String("text")) content.texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    else if (name == QLatin1String("path") || name == QLatin1String("polyline") || name == QLatin1String("line")) ++content.paths;
    else if (name == QLatin1String("image")) ++content.images;
  }
  content.wellFormed = !xml.hasError();
  return content;
}

// Pages and page size (points) as pdfinfo tells them.
struct PdfPages {
  int pages = 0;
  double width = 0, height = 0;
};
PdfPages PdfInfo(const std::string& info) {
  PdfPages result;
  std::smatch match;
  if (std::regex_search(info, match, std::regex("Pages:\\s+(\\d+)"))) result.pages = std::stoi(match[1]);
  if (std::regex_search(info, match, std::regex("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"))) {
    result.width = std::stod(match[1]), result.height = std::stod(match[2]);
  }
  return result;
}

// A document rasterised at the picture's size against the PNG: the same but
// along edges (antialiased glyphs and line ends). Tolerance: no pixel differs
// by more than half unless a drawn pixel of the PNG is next to it, and at most
// 2% of the pixels differ at all.
void ExpectLooksLikeThePng(const QImage& png, const QImage& rendered) {
  ASSERT_EQ(rendered.size(), png.size());
  int differing = 0, farFromInk = 0;
  for (int y = 0; y < png.height(); ++y) {
    for (int x = 0; x < png.width(); ++x) {
      const QRgb a = png.pixel(x, y), b = rendered.pixel(x, y);
      const int difference = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                       std::abs(qBlue(a) - qBlue(b))});
      differing += difference > 0;
      if (difference <= 128) continue;
      bool nearInk = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const QPoint p(x + dx, y + dy);
          nearInk = nearInk || (png.rect().contains(p) && png.pixel(p) != qRgb(0, 0, 0));
        }
      }
      farFromInk += !nearInk;
    }
  }
  EXPECT_EQ(farFromInk, 0);
  EXPECT_LE(differing, png.width() * png.height() / 50);
}

QImage Rgb32(const std::string& path) { return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32); }

// A reader's render against the PNG in the frame's rows and the ticks below
// them, where only lines and the drawing's texts are: how many of the PNG's
// pixels are drawn, and how many the render has off by more than a quarter.
struct FrameComparison {
  int lit = 0, differing = 0;
};
FrameComparison CompareInTheFrame(const QImage& png, const QImage& rendered) {
  FrameComparison result;
  const QRgb background = png.pixel(png.width() - 20, 300);  // right of the frame
  for (int y = 53; y <= 547; ++y) {
    for (int x = 0; x < png.width(); ++x) {
      const QRgb a = png.pixel(x, y), b = rendered.pixel(x, y);
      result.lit += a != background;
      result.differing += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))}) > 64;
    }
  }
  return result;
}


// What a PDF reader sees: "pdfinfo", "pdftotext" and "pdfimages -list" output.
std::string Poppler(const char* tool, const std::vector<std::string>& args) {
  const test::ProgramRun run = test::RunProgram(std::string("/usr/bin/") + tool, args);
  EXPECT_EQ(run.status, 0) << tool << ": " << run.output;
  return run.output;
}

class VectorOutputTest : public ::testing::Test {
 protected:
  std::string Drawing() {
    return test::DrawingBytes().Header(1000, 600).Line(10, 20, 300, 200).Component(100, 100, 50, 80, 1, 1)
        .Text(400, 300, 0x80, "R1|10K").Text(600, 100, 0x40, "caf\xE9").WriteTo(dir.Path("d.dwg"));
  }
  test::TempDir dir;
};

TEST_F(VectorOutputTest, SvgAndPdfHoldLinesAsPathsAndTextsAsTextAndMatchThePng) {
  const std::string drawing = Drawing();
  const auto run = test::RunProgram(DWG2PADS_PATH, {"-o", dir.Path("d.txt"), "--png", dir.Path("d.png"), "--svg",
                                                    dir.Path("d.svg"), "--pdf", dir.Path("d.pdf"), drawing});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "");

  const SvgContent svg = ReadSvg(test::ReadFileBytes(dir.Path("d.svg")));
  EXPECT_TRUE(svg.wellFormed);
  for (const char* text : {"R1", "10K", "caf\u00E9", "x axis", "y axis"}) {
    EXPECT_TRUE(svg.texts.contains(QString::fromUtf8(text))) << text << ": " << svg.texts.join(QLatin1Char(',')).toStdString();
  }
  EXPECT_GE(svg.paths, 5);  // a line, an outline, axes
  EXPECT_EQ(svg.images, 0);

  const PdfPages pages = PdfInfo(Poppler("pdfinfo", {dir.Path("d.pdf")}));
  EXPECT_EQ(pages.pages, 1);
  EXPECT_NEAR(pages.width, 905 * 0.75, 0.01);  // 905 x 641 pixels at 96 dpi
  EXPECT_NEAR(pages.height, 641 * 0.75, 0.01);
  const std::string text = Poppler("pdftotext", {dir.Path("d.pdf"), "-"});
  for (const char* word : {"R1", "10K", "caf\xC3\xA9", "x axis"}) EXPECT_NE(text.find(word), std::string::npos) << word;
  EXPECT_EQ(Poppler("pdfimages", {"-list", dir.Path("d.pdf")}).find(" image "), std::string::npos);

  // Rasterised at the picture's size, the SVG is the PNG but along edges.
  const QImage png = Rgb32(dir.Path("d.png"));
  QImage rendered(png.size(), QImage::Format_RGB32);
  rendered.fill(Qt::black);
  {
    QPainter painter(&rendered);
    QSvgRenderer(QString::fromStdString(dir.Path("d.svg"))).render(&painter);
  }
  ExpectLooksLikeThePng(png, rendered);
}

// Each build's documents are its picture's size exactly: the SVG in pixels,
// the PDF page at 96 pixels to the inch, so that readers draw them pixel for
// pixel, as the PNG.
TEST_F(VectorOutputTest, DocumentsAreExactlyThePicturesSize) {
  const std::string drawing = Drawing();
  for (const char* build : {"quillon", "tarnwick"}) {
    SCOPED_TRACE(build);
    const QSize size(BuildByName(build)->paintBox.width, BuildByName(build)->paintBox.height);
    const std::string png = dir.Path(std::string(build) + ".png"), svg = dir.Path(std::string(build) + ".svg"),
                      pdf = dir.Path(std::string(build) + ".pdf");
    const auto run = test::RunProgram(DWG2PADS_PATH, {"--build", build, "-o", dir.Path("d.txt"), "--png", png,
                                                      "--svg", svg, "--pdf", pdf, drawing});
    ASSERT_EQ(run.status, 0) << run.output;

    QXmlStreamReader xml(QByteArray::fromStdString(test::ReadFileBytes(svg)));
    xml.readNextStartElement();
    EXPECT_EQ(xml.attributes().value(QLatin1String("width")).toString(), QString::number(size.width()));
    EXPECT_EQ(xml.attributes().value(QLatin1String("height")).toString(), QString::number(size.height()));
    EXPECT_EQ(test::RunProgram("/usr/bin/rsvg-convert", {svg, "-o", svg + ".png"}).status, 0);
    EXPECT_EQ(QImage(QString::fromStdString(svg + ".png")).size(), size);

    const PdfPages pages = PdfInfo(Poppler("pdfinfo", {pdf}));
    EXPECT_NEAR(pages.width, size.width() * 0.75, 0.01);
    EXPECT_NEAR(pages.height, size.height() * 0.75, 0.01);
    EXPECT_EQ(test::RunProgram("/usr/bin/qpdf", {"--check", pdf}).status, 0);
    Poppler("pdftoppm", {"-r", "96", "-png", "-singlefile", pdf, pdf});
    ExpectLooksLikeThePng(Rgb32(png), Rgb32(pdf + ".png"));
  }
}

// Other readers antialias what the picture draws aliased. Drawn whole, a
// line or an outline of the documents still lies on the PNG's rows and
// columns, not as two grey rows either side of them: inside the frame,
// where no text is, rsvg's, poppler's and mupdf's renders are the PNG, in both
// colourings and a view that cuts lines at the frame.
TEST_F(VectorOutputTest, LinesAndOutlinesLandOnThePngsPixelsInOtherReaders) {
  const std::string drawing = test::DrawingBytes().Header(1000, 600).Line(10, 20, 300, 0).Line(50, 40, 0, 400)
      .Line(700, 500, -250, 0).Component(100, 100, 50, 80, 1, 1).Component(400, 300, 1, 1, 2, 1)
      .Component(600, 100, 300, 200, 3, 1).WriteTo(dir.Path("l.dwg"));
  const std::vector<std::vector<std::string>> runs = {{}, {"--paper"}, {"--view", "0,0,500,300"}};
  for (const auto& options : runs) {
    SCOPED_TRACE(options.empty() ? "" : options[0]);
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-o", dir.Path("l.txt"), "--png", dir.Path("l.png"), "--svg", dir.Path("l.svg"), "--pdf",
                             dir.Path("l.pdf"), drawing});
    const auto run = test::RunProgram(DWG2PADS_PATH, args);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(test::RunProgram("/usr/bin/rsvg-convert", {dir.Path("l.svg"), "-o", dir.Path("l.svg.png")}).status, 0);
    Poppler("pdftoppm", {"-r", "96", "-png", "-singlefile", dir.Path("l.pdf"), dir.Path("l.pdf")});
    // Poppler moves strokes onto whole pixels of itself; mupdf draws them where they are.
    ASSERT_EQ(test::RunProgram("/usr/bin/mutool", {"draw", "-q", "-r", "96", "-o", dir.Path("l.mu.png"), dir.Path("l.pdf")}).status, 0);
    const QImage png = Rgb32(dir.Path("l.png"));
    for (const char* reader : {"l.svg.png", "l.pdf.png", "l.mu.png"}) {
      SCOPED_TRACE(reader);
      const QImage rendered = Rgb32(dir.Path(reader));
      ASSERT_EQ(rendered.size(), png.size());
      const FrameComparison frame = CompareInTheFrame(png, rendered);
      EXPECT_GT(frame.lit, 1000);
      EXPECT_EQ(frame.differing, 0);
    }
  }
}

// Tarnwick keeps every byte of a text. The PNG draws a control character as
// the font's empty box, which no character names: both documents have one
// U+FFFD for it, and stay readable, each text one text also where a view
// cuts it. Form feed the PNG draws as nothing.
TEST_F(VectorOutputTest, ControlBytesInTextsAreOneReplacementCharacterInBothDocuments) {
  const struct {
    const char* bytes;
    const char* shown;
  } rows[] = {
      {"A\x01" "B", "A\uFFFD" "B"}, {"C\x08" "D", "C\uFFFD" "D"}, {"E\x0B" "F", "E\uFFFD" "F"},
      {"G\x0C" "H", "GH"},          {"I\x1B" "J", "I\uFFFD" "J"}, {"K\x1F" "L", "K\uFFFD" "L"},
      {"M\x7F" "N", "M\uFFFD" "N"}, {"O\x85" "P", "O\uFFFD" "P"}, {"Q\n" "R", "QR"},
  };
  test::DrawingBytes bytes;
  bytes.Header(1000, 600);
  std::int16_t y = 50;
  for (const auto& row : rows) bytes.Text(100, y += 60, 0x80, row.bytes);
  const std::string drawing = bytes.WriteTo(dir.Path("c.dwg"));
  // The whole sheet, and a view, whose texts are cut at the frame.
  for (const std::vector<std::string>& view : {std::vector<std::string>{}, {"--view", "50,50,900,599"}}) {
    SCOPED_TRACE(view.empty() ? "whole" : "view");
    std::vector<std::string> args = view;
    args.insert(args.end(), {"-o", dir.Path("c.txt"), "--svg", dir.Path("c.svg"), "--pdf", dir.Path("c.pdf"), drawing});
    const auto run = test::RunProgram(DWG2PADS_PATH, args);
    ASSERT_EQ(run.status, 0) << run.output;

    EXPECT_EQ(test::RunProgram("/usr/bin/xmllint", {"--noout", dir.Path("c.svg")}).status, 0);
    EXPECT_EQ(test::RunProgram("/usr/bin/rsvg-convert", {dir.Path("c.svg"), "-o", dir.Path("c.svg.png")}).status, 0);
    const SvgContent svg = ReadSvg(test::ReadFileBytes(dir.Path("c.svg")));
    const std::string text = Poppler("pdftotext", {dir.Path("c.pdf"), "-"});
    for (const auto& row : rows) {
      SCOPED_TRACE(row.shown);
      EXPECT_TRUE(svg.texts.contains(QString::fromUtf8(row.shown)));
      EXPECT_NE(text.find(row.shown), std::string::npos);
    }
  }
}

// The SVG draws a control byte as the picture does, the text face's empty
// box (its pixels, where a reader would draw its own face's U+FFFD), and
// lays out what follows as the picture does: a text of control bytes alone
// is the PNG exactly in rsvg's render, at a large and a small size, over
// two lines, in the whole sheet and a view.
TEST_F(VectorOutputTest, ControlBytesShowAsThePicturesBoxesInTheSvg) {
  const std::string drawing = test::DrawingBytes().Header(1000, 600).Text(100, 100, 0xE0, "\x01\x02\x03\x1b\x7f\x85\x9f")
      .Text(100, 300, 0x20, "\x01\x02\x03\x1b\x7f\x85\x9f|\x10\x11").WriteTo(dir.Path("b.dwg"));
  for (const std::vector<std::string>& view : {std::vector<std::string>{}, {"--view", "50,50,600,500"}}) {
    SCOPED_TRACE(view.empty() ? "whole" : "view");
    std::vector<std::string> args = view;
    args.insert(args.end(), {"-o", dir.Path("b.txt"), "--png", dir.Path("b.png"), "--svg", dir.Path("b.svg"), drawing});
    const auto run = test::RunProgram(DWG2PADS_PATH, args);
    ASSERT_EQ(run.status, 0) << run.output;
    ASSERT_EQ(test::RunProgram("/usr/bin/rsvg-convert", {dir.Path("b.svg"), "-o", dir.Path("b.svg.png")}).status, 0);
    const QImage png = Rgb32(dir.Path("b.png")), rendered = Rgb32(dir.Path("b.svg.png"));
    ASSERT_EQ(rendered.size(), png.size());
    const FrameComparison frame = CompareInTheFrame(png, rendered);
    EXPECT_GT(frame.lit, 1000);
    EXPECT_EQ(frame.differing, 0);
    EXPECT_TRUE(ReadSvg(test::ReadFileBytes(dir.Path("b.svg"))).texts.contains(QString(7, QChar::ReplacementCharacter)));
  }
}

// A server without a single font: the pictures are drawn all the same, the
// documents without their texts' glyphs, and readers accept them.
TEST_F(VectorOutputTest, DocumentsAreWrittenWhereNoFontIsInstalled) {
  const std::string drawing = Drawing();
  std::filesystem::create_directory(dir.Path("nofonts"));
  test::WriteFileBytes(dir.Path("fonts.conf"), "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + dir.Path("nofonts") +
                                                   "</dir><cachedir>" + dir.Path("nofonts") + "</cachedir></fontconfig>\n");
  const auto run = test::RunProgram(DWG2PADS_PATH, {"-o", dir.Path("d.txt"), "--svg", dir.Path("d.svg"), "--pdf",
                                                    dir.Path("d.pdf"), drawing},
                                    {{"FONTCONFIG_FILE", dir.Path("fonts.conf")}});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(test::RunProgram("/usr/bin/qpdf", {"--check", dir.Path("d.pdf")}).status, 0);
  EXPECT_EQ(test::RunProgram("/usr/bin/xmllint", {"--noout", dir.Path("d.svg")}).status, 0);
}

// A compressor that will not start (no memory for it) fails the PDF, which
// says its streams are compressed: never raw bytes under /FlateDecode.
TEST_F(VectorOutputTest, APdfWhoseCompressorFailsIsNotWritten) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's runtime must come first of the preloaded libraries";
#endif
  const std::string drawing = Drawing();
  test::WriteFileBytes(dir.Path("d.pdf"), "previous");
  const auto run = test::RunProgram(DWG2PADS_PATH, {"-o", dir.Path("d.txt"), "--pdf", dir.Path("d.pdf"), drawing},
                                    {{"LD_PRELOAD", FAILING_ZLIB_PATH}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "dwg2pads: Cannot encode picture " + dir.Path("d.pdf") + ": Cannot allocate memory\n");
  EXPECT_EQ(test::ReadFileBytes(dir.Path("d.pdf")), "previous");
}

// A PDF depends on the drawing alone: the same bytes on every run, dated
// only when SOURCE_DATE_EPOCH asks for a date.
TEST_F(VectorOutputTest, PdfsAreTheSameBytesOnEveryRun) {
  const std::string drawing = Drawing();
  const auto pdf = [&](const std::string& name, const std::optional<std::string>& epoch) {
    const auto run = test::RunProgram(DWG2PADS_PATH, {"-o", dir.Path("d.txt"), "--pdf", dir.Path(name), drawing},
                                      {{"SOURCE_DATE_EPOCH", epoch}});
    EXPECT_EQ(run.status, 0) << run.output;
    return test::ReadFileBytes(dir.Path(name));
  };
  EXPECT_TRUE(pdf("a.pdf", std::nullopt) == pdf("b.pdf", std::nullopt));  // not printed: binary
  EXPECT_TRUE(pdf("c.pdf", "1700000000") == pdf("d.pdf", "1700000000"));
  EXPECT_NE(Poppler("pdfinfo", {"-isodates", dir.Path("c.pdf")}).find("CreationDate:    2023-11-14T22:13:20Z\n"),
            std::string::npos);
}

// Documents go into their files as they are drawn: a large drawing's
// documents, several times its size, never sit in memory.
TEST_F(VectorOutputTest, DocumentsOfALargeDrawingAreWrittenInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "under AddressSanitizer, its own memory would be measured";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "under AddressSanitizer, its own memory would be measured";
#endif
#endif
  const std::string drawing = dir.Path("large.dwg");
  test::WriteFileBytes(drawing, test::LargeDrawing(200000));
  const auto run = test::RunProgram(DWG2PADS_PATH, {"-o", dir.Path("large.txt"), "--svg", dir.Path("large.svg"),
                                                    "--pdf", dir.Path("large.pdf"), drawing});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_GT(std::filesystem::file_size(dir.Path("large.svg")), 20u << 20);
  EXPECT_LT(run.peakKiB, 100 * 1024);
}

TEST_F(VectorOutputTest, PaperColoursAreBlackOnWhiteWithoutTheRing) {
  const auto run = test::RunProgram(DWG2PADS_PATH, {"-o", dir.Path("d.txt"), "--paper", "--png", dir.Path("p.png"), Drawing()});
  ASSERT_EQ(run.status, 0) << run.output;
  const QImage paper = QImage(QString::fromStdString(dir.Path("p.png"))).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(paper.pixel(0, 0), qRgb(255, 255, 255));  // no yellow ring
  EXPECT_EQ(paper.pixel(paper.width() / 2, paper.height() - 1), qRgb(255, 255, 255));
  int black = 0, yellow = 0;
  for (int y = 0; y < paper.height(); ++y) {
    for (int x = 0; x < paper.width(); ++x) black += paper.pixel(x, y) == qRgb(0, 0, 0), yellow += paper.pixel(x, y) == qRgb(255, 255, 0);
  }
  EXPECT_GT(black, 100);  // the drawing in black ink
  EXPECT_EQ(yellow, 0);
  EXPECT_EQ(test::RunProgram(DWG2PADS_PATH, {"--paper", Drawing()}).status, 2);  // paper colours of no picture
}

TEST_F(VectorOutputTest, TheWindowExportsEachKindAndPrintsOnePageInPaperColours) {
  const std::string drawing = Drawing();
  test::ScriptedDialogs dialogs;
  test::CapturedErrors errors;
  TForm1 form1(TarnwickBuild(), dialogs, errors);
  TForm2 form2(TarnwickBuild().drawingWindow, TarnwickBuild().paintBox);
  form1.SetDrawingWindow(&form2);
  EXPECT_FALSE(form1.ExportAction()->isEnabled());  // nothing to export before a scan
  dialogs.answers.push_back(QString::fromStdString(drawing));
  form1.Button1Click();
  test::WaitUntilDone(form1);
  EXPECT_TRUE(form2.actions().contains(form1.ExportAction()));
  EXPECT_TRUE(form2.actions().contains(form1.PrintAction()));
  EXPECT_EQ(form1.ExportAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
  EXPECT_EQ(form1.PrintAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));

  for (const char* name : {"w.png", "w.svg", "w.PDF"}) {
    dialogs.answers.push_back(QString::fromStdString(dir.Path(name)));
    form1.ExportAction()->trigger();
  }
  EXPECT_TRUE(errors.shown.empty()) << (errors.shown.empty() ? std::string() : errors.shown[0].toStdString());
  EXPECT_EQ(QImage(QString::fromStdString(dir.Path("w.png"))).convertToFormat(QImage::Format_RGB32),
            form2.Plotter().Surface().Image());  // the window's picture
  EXPECT_TRUE(ReadSvg(test::ReadFileBytes(dir.Path("w.svg"))).texts.contains(QStringLiteral("10K")));
  EXPECT_EQ(test::ReadFileBytes(dir.Path("w.PDF")).rfind("%PDF", 0), 0u);

  dialogs.answers.push_back(QString::fromStdString(dir.Path("w.gif")));
  form1.ExportAction()->trigger();
  ASSERT_EQ(errors.shown.size(), 1u);
  EXPECT_EQ(errors.shown[0], QString::fromStdString("Tarnwick | A picture's name ends in .png, .svg or .pdf: " +
                                                     dir.Path("w.gif") + "."));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("w.gif")));

  dialogs.answers.push_back(QString::fromStdString(dir.Path("print.pdf")));  // the print dialog's printer: a PDF file
  form1.PrintAction()->trigger();
  const PdfPages printed = PdfInfo(Poppler("pdfinfo", {dir.Path("print.pdf")}));
  EXPECT_EQ(printed.pages, 1);
  EXPECT_GT(printed.width, printed.height);  // landscape: the picture is wider than high
  EXPECT_NE(Poppler("pdftotext", {dir.Path("print.pdf"), "-"}).find("10K"), std::string::npos);
  dialogs.answers.push_back(std::nullopt);  // a cancelled print prints nothing
  form1.PrintAction()->trigger();
  EXPECT_EQ(errors.shown.size(), 1u);
}

TEST_F(VectorOutputTest, BatchesWriteSvgAndPdfWithAView) {
  const std::string drawing = Drawing();
  const auto run = test::RunProgram(DWG2PADS_PATH, {"-d", dir.Path("out"), "--write", "svg,pdf", "--view",
                                                    "350,250,700,400", drawing});
  ASSERT_EQ(run.status, 0) << run.output;
  const SvgContent svg = ReadSvg(test::ReadFileBytes(dir.Path("out/d.svg")));
  EXPECT_TRUE(svg.texts.contains(QStringLiteral("R1")));  // in the view
  EXPECT_FALSE(svg.texts.contains(QStringLiteral("0")));  // the view's axes start at 350
  EXPECT_EQ(PdfInfo(Poppler("pdfinfo", {dir.Path("out/d.pdf")})).pages, 1);
}

// -j: several workers, the same outputs and messages as one (in the order
// the drawings finish), the same summary and exit status.
TEST_F(VectorOutputTest, ABatchOnSeveralWorkersWritesWhatOneWorkerWrites) {
  std::vector<std::string> drawings;
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    drawings.push_back(dir.Path("r" + std::to_string(seed) + ".dwg"));
    test::WriteFileBytes(drawings.back(), test::RandomDrawing(seed, 400));
  }
  drawings.push_back(dir.Path("missing.dwg"));
  const auto batch = [&](const std::string& workers, const std::string& out) {
    std::vector<std::string> args{"-d", dir.Path(out), "--write", "pads,log,png,svg,pdf,report", "-j", workers};
    args.insert(args.end(), drawings.begin(), drawings.end());
    return test::RunProgram(DWG2PADS_PATH, args);
  };
  const auto lines = [](const std::string& output) {
    std::vector<std::string> all;
    for (std::size_t at = 0, end; (end = output.find('\n', at)) != std::string::npos; at = end + 1) {
      all.push_back(output.substr(at, end - at));
    }
    return all;
  };
  const test::ProgramRun one = batch("1", "one");
  for (const char* workers : {"2", "0"}) {
    SCOPED_TRACE(workers);
    const std::string out = std::string("many") + workers;
    const test::ProgramRun many = batch(workers, out);
    EXPECT_EQ(many.status, one.status);
    std::vector<std::string> oneLines = lines(one.output), manyLines = lines(many.output);
    // On one core (the child has the cores this test has) -j 2 is capped,
    // and says so first.
    if (std::string(workers) == "2" && UsableCores() < 2) {
      ASSERT_FALSE(manyLines.empty());
      EXPECT_EQ(manyLines.front(), "dwg2pads: -j 2: 1 workers, one per core");
      manyLines.erase(manyLines.begin());
    }
    ASSERT_EQ(manyLines.size(), oneLines.size());
    EXPECT_EQ(manyLines.back(), oneLines.back());  // the summary, last
    std::sort(oneLines.begin(), oneLines.end());
    std::sort(manyLines.begin(), manyLines.end());
    EXPECT_EQ(manyLines, oneLines);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path("one"))) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(test::ReadFileBytes(dir.Path(out + "/" + name)), test::ReadFileBytes(entry.path().string())) << name;
    }
  }
  EXPECT_EQ(one.status, 1);  // the missing drawing
  EXPECT_EQ(test::RunProgram(DWG2PADS_PATH, {"-j", "x", "-d", dir.Path("o"), drawings[0]}).output.rfind(
                "dwg2pads: -j takes a number of workers (0: one per core)\n", 0), 0u);
}

}  // namespace
}  // namespace dwg
