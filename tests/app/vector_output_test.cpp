// Pictures as documents: SVG and PDF from dwg2pads and from the window's
// Export picture... and Print..., checked as their readers see them.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <regex>

#include "windows/tform1.h"
#include "support/drawing_bytes.h"
#include "support/run_program.h"
#include "support/sample_drawings.h"
#include "support/temp_dir.h"
#include "support/window_seams.h"
#include "view/tform2.h"

namespace dwg {
namespace {

struct SvgContent {
  bool wellFormed = false;
  QStringList texts;
  int paths = 0;   ///< path, polyline and line elements
  int images = 0;  ///< embedded rasters
};

// Walks the SVG once from start tag to start tag, gathering texts and counting shapes and rasters.
// Other elements are passed over, but their children are still visited.
SvgContent ReadSvg(const std::string& bytes) {
  SvgContent content;
  QXmlStreamReader xml(QByteArray::fromStdString(bytes));
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const auto name = xml.name();
    // Child elements are included because a text may be split into spans, which readElementText
    // would otherwise report as an error. The call also moves the reader past the closing tag.
    if (name == QLatin1String("text")) content.texts << xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    else if (name == QLatin1String("path") || name == QLatin1String("polyline") || name == QLatin1String("line")) ++content.paths;
    else if (name == QLatin1String("image")) ++content.images;
  }
  // atEnd is true after a parse error as well as at the document's end, so only hasError, asked
  // after the loop, tells the two apart.
  content.wellFormed = !xml.hasError();
  return content;
}

// Pages and page size (points) as pdfinfo tells them.
struct PdfPages {
  int pages = 0;
  double width = 0, height = 0;
};
// A line that is not found leaves its fields at 0, which then fails the caller's checks. "Page
// size: 679 x 481 pts" gives width 679 and height 481.
PdfPages PdfInfo(const std::string& info) {
  PdfPages result;
  std::smatch match;
  if (std::regex_search(info, match, std::regex("Pages:\\s+(\\d+)"))) result.pages = std::stoi(match[1]);
  if (std::regex_search(info, match, std::regex("Page size:\\s+([\\d.]+) x ([\\d.]+) pts"))) {
    result.width = std::stod(match[1]), result.height = std::stod(match[2]);
  }
  return result;
}

// What a PDF reader sees: "pdfinfo", "pdftotext" and "pdfimages -list" output.
std::string Poppler(const char* tool, const std::vector<std::string>& args) {
  // EXPECT is used since ASSERT returns without a value and cannot stand in a function that
  // returns a string; the output goes back even after a failure.
  const test::ProgramRun run = test::RunProgram(std::string("/usr/bin/") + tool, args);
  EXPECT_EQ(run.status, 0) << tool << ": " << run.output;
  return run.output;
}

class VectorOutputTest : public ::testing::Test {
 protected:
  // Each call writes the same bytes to the same d.dwg, so a test may call it more than once.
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
  // The drawing's one text "R1|10K" has to come out as two, and its Latin-1 byte E9 as a Unicode
  // é. The axis labels are checked too, since they must be text and not outlines.
  for (const char* text : {"R1", "10K", "caf\u00E9", "x axis", "y axis"}) {
    EXPECT_TRUE(svg.texts.contains(QString::fromUtf8(text))) << text << ": " << svg.texts.join(QLatin1Char(',')).toStdString();
  }
  EXPECT_GE(svg.paths, 5);  // a line, an outline, axes
  EXPECT_EQ(svg.images, 0);

  const PdfPages pages = PdfInfo(Poppler("pdfinfo", {dir.Path("d.pdf")}));
  EXPECT_EQ(pages.pages, 1);
  // A pixel at 96 dpi is 72/96 = 0.75 points, so the exact size is 678.75 by 480.75; the tolerance
  // of 0.5 lets in the rounded 679 by 481.
  EXPECT_NEAR(pages.width, 905 * 0.75, 0.5);  // 905 x 641 pixels at 96 dpi, in whole points
  EXPECT_NEAR(pages.height, 641 * 0.75, 0.5);
  const std::string text = Poppler("pdftotext", {dir.Path("d.pdf"), "-"});
  for (const char* word : {"R1", "10K", "caf\xC3\xA9", "x axis"}) EXPECT_NE(text.find(word), std::string::npos) << word;
  // pdfimages lists a row for each raster, with "image" in its type column; no such row means the
  // page holds no embedded picture.
  EXPECT_EQ(Poppler("pdfimages", {"-list", dir.Path("d.pdf")}).find(" image "), std::string::npos);

  // Rasterised at the picture's size, the SVG is the PNG but along edges:
  // antialiased glyphs and line ends. Tolerance: no pixel differs by more
  // than half unless a drawn pixel of the PNG is next to it, and at most 2%
  // of the pixels differ at all.
  const QImage png = QImage(QString::fromStdString(dir.Path("d.png"))).convertToFormat(QImage::Format_RGB32);
  QImage rendered(png.size(), QImage::Format_RGB32);
  // A new QImage has undefined pixels, so it is filled before painting, with the black that counts
  // as "no ink" below.
  rendered.fill(Qt::black);
  {
    // The inner block ends the painter before the pixels are read.
    QPainter painter(&rendered);
    QSvgRenderer(QString::fromStdString(dir.Path("d.svg"))).render(&painter);
  }
  int differing = 0, farFromInk = 0;
  for (int y = 0; y < png.height(); ++y) {
    for (int x = 0; x < png.width(); ++x) {
      const QRgb a = png.pixel(x, y), b = rendered.pixel(x, y);
      // The largest of the three channel differences counts, so a change in one colour alone is
      // seen: black against yellow gives 255, though blue is the same.
      const int difference = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                       std::abs(qBlue(a) - qBlue(b))});
      differing += difference > 0;
      if (difference <= 128) continue;
      bool nearInk = false;
      // Looks at the pixel itself and its eight neighbours. The contains test keeps the search
      // inside the picture: at the corner 0,0 just four of the nine are read.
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
  // Dividing by 50 is the 2%: for 905 by 641 pixels, 11602 of 580105 may differ.
  EXPECT_LE(differing, png.width() * png.height() / 50);
}

TEST_F(VectorOutputTest, PaperColoursAreBlackOnWhiteWithoutTheRing) {
  const auto run = test::RunProgram(DWG2PADS_PATH, {"-o", dir.Path("d.txt"), "--paper", "--png", dir.Path("p.png"), Drawing()});
  ASSERT_EQ(run.status, 0) << run.output;
  const QImage paper = QImage(QString::fromStdString(dir.Path("p.png"))).convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(paper.pixel(0, 0), qRgb(255, 255, 255));  // no yellow ring
  EXPECT_EQ(paper.pixel(paper.width() / 2, paper.height() - 1), qRgb(255, 255, 255));
  int black = 0, yellow = 0;
  for (int y = 0; y < paper.height(); ++y) {
    // Counts exact colours only, so the grey of a softened edge is neither black nor yellow.
    for (int x = 0; x < paper.width(); ++x) black += paper.pixel(x, y) == qRgb(0, 0, 0), yellow += paper.pixel(x, y) == qRgb(255, 255, 0);
  }
  EXPECT_GT(black, 100);  // the drawing in black ink
  EXPECT_EQ(yellow, 0);
  EXPECT_EQ(test::RunProgram(DWG2PADS_PATH, {"--paper", Drawing()}).status, 2);  // paper colours of no picture
}

// The dialogs are scripted: each answer is queued just before the action that asks for it, so the
// order of pushes and triggers must be kept.
TEST_F(VectorOutputTest, TheWindowExportsEachKindAndPrintsOnePageInPaperColours) {
  const std::string drawing = Drawing();
  test::ScriptedDialogs dialogs;
  test::CapturedErrors errors;
  TForm1 form1(TarnwickBuild(), dialogs, errors);
  TForm2 form2(TarnwickBuild().drawingWindow, TarnwickBuild().paintBox);
  form1.SetDrawingWindow(&form2, &form2);
  EXPECT_FALSE(form1.ExportAction()->isEnabled());  // nothing to export before a scan
  dialogs.answers.push_back(QString::fromStdString(drawing));
  form1.Button1Click();
  // The actions belong to the first window but are added to the drawing window too, so that their
  // shortcuts also work while that one has the focus.
  EXPECT_TRUE(form2.actions().contains(form1.ExportAction()));
  EXPECT_TRUE(form2.actions().contains(form1.PrintAction()));
  EXPECT_EQ(form1.ExportAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
  EXPECT_EQ(form1.PrintAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));

  // The ending chooses the kind of file, and the capital .PDF checks that its case does not
  // matter.
  for (const char* name : {"w.png", "w.svg", "w.PDF"}) {
    dialogs.answers.push_back(QString::fromStdString(dir.Path(name)));
    form1.ExportAction()->trigger();
  }
  EXPECT_TRUE(errors.shown.empty()) << (errors.shown.empty() ? std::string() : errors.shown[0].toStdString());
  EXPECT_EQ(QImage(QString::fromStdString(dir.Path("w.png"))).convertToFormat(QImage::Format_RGB32),
            form2.Plotter().Surface().Image());  // the window's picture
  EXPECT_TRUE(ReadSvg(test::ReadFileBytes(dir.Path("w.svg"))).texts.contains(QStringLiteral("10K")));
  // rfind from position 0 can match only at the very start, so this asks whether the file begins
  // with the PDF signature.
  EXPECT_EQ(test::ReadFileBytes(dir.Path("w.PDF")).rfind("%PDF", 0), 0u);

  dialogs.answers.push_back(QString::fromStdString(dir.Path("w.gif")));
  form1.ExportAction()->trigger();
  // ASSERT stops the test here if no error was shown, as the next check reads the first one.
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
  // Still the one error from w.gif: neither the print nor the cancelled one added another.
  EXPECT_EQ(errors.shown.size(), 1u);
}

TEST_F(VectorOutputTest, BatchesWriteSvgAndPdfWithAView) {
  const std::string drawing = Drawing();
  const auto run = test::RunProgram(DWG2PADS_PATH, {"-d", dir.Path("out"), "--write", "svg,pdf", "--view",
                                                    "350,250,700,400", drawing});
  ASSERT_EQ(run.status, 0) << run.output;
  const SvgContent svg = ReadSvg(test::ReadFileBytes(dir.Path("out/d.svg")));
  EXPECT_TRUE(svg.texts.contains(QStringLiteral("R1")));  // in the view
  // contains compares whole strings, so "0" is found only as a label of its own, not within "350".
  EXPECT_FALSE(svg.texts.contains(QStringLiteral("0")));  // the view's axes start at 350
  EXPECT_EQ(PdfInfo(Poppler("pdfinfo", {dir.Path("out/d.pdf")})).pages, 1);
}

// -j: several workers, the same outputs and messages as one (in the order
// the drawings finish), the same summary and exit status.
TEST_F(VectorOutputTest, ABatchOnSeveralWorkersWritesWhatOneWorkerWrites) {
  std::vector<std::string> drawings;
  // Fixed seeds give the same six drawings on each run of the test.
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    drawings.push_back(dir.Path("r" + std::to_string(seed) + ".dwg"));
    test::WriteFileBytes(drawings.back(), test::RandomDrawing(seed, 400));
  }
  // A drawing that does not exist goes into the batch as well, so that failure messages and the
  // exit status are compared along with the outputs.
  drawings.push_back(dir.Path("missing.dwg"));
  const auto batch = [&](const std::string& workers, const std::string& out) {
    std::vector<std::string> args{"-d", dir.Path(out), "--write", "pads,log,png,svg,pdf,report", "-j", workers};
    args.insert(args.end(), drawings.begin(), drawings.end());
    return test::RunProgram(DWG2PADS_PATH, args);
  };
  // Splits at line ends and drops anything after the last one: "a\nb\nc" gives a and b.
  const auto lines = [](const std::string& output) {
    std::vector<std::string> all;
    for (std::size_t at = 0, end; (end = output.find('\n', at)) != std::string::npos; at = end + 1) {
      all.push_back(output.substr(at, end - at));
    }
    return all;
  };
  const test::ProgramRun one = batch("1", "one");
  // 0 asks for one worker per core, so the number used depends on the machine.
  for (const char* workers : {"2", "0"}) {
    SCOPED_TRACE(workers);
    const std::string out = std::string("many") + workers;
    const test::ProgramRun many = batch(workers, out);
    EXPECT_EQ(many.status, one.status);
    std::vector<std::string> oneLines = lines(one.output), manyLines = lines(many.output);
    ASSERT_EQ(manyLines.size(), oneLines.size());
    EXPECT_EQ(manyLines.back(), oneLines.back());  // the summary, last
    // The summary is compared before this, while it is still last; sorting then takes out the
    // order in which the drawings finished.
    std::sort(oneLines.begin(), oneLines.end());
    std::sort(manyLines.begin(), manyLines.end());
    EXPECT_EQ(manyLines, oneLines);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path("one"))) {
      const std::string name = entry.path().filename().string();
      const std::string theirs = test::ReadFileBytes(dir.Path(out + "/" + name));
      // A PDF's date makes its bytes differ between runs, so only its page count is checked; the
      // other outputs must match byte for byte.
      if (name.ends_with(".pdf")) {
        EXPECT_EQ(PdfInfo(Poppler("pdfinfo", {dir.Path(out + "/" + name)})).pages, 1) << name;  // dated inside
      } else {
        EXPECT_EQ(theirs, test::ReadFileBytes(entry.path().string())) << name;
      }
    }
  }
  EXPECT_EQ(one.status, 1);  // the missing drawing
  EXPECT_EQ(test::RunProgram(DWG2PADS_PATH, {"-j", "x", "-d", dir.Path("o"), drawings[0]}).output.rfind(
                "dwg2pads: -j takes a number of workers (0: one per core)\n", 0), 0u);
}

}  // namespace
}  // namespace dwg
