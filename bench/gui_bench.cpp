// Time from "Select File" to a filled Memo1 (and a drawn picture), on the
// offscreen platform, for a drawing of many records.
//
//   gui_bench [RECORDS]   (100,000 by default)

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "windows/tform1.h"
#include "support/sample_drawings.h"
#include "support/temp_dir.h"
#include "support/window_seams.h"
#include "view/tform2.h"

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const std::size_t records = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  dwg::test::TempDir dir;
  const std::string drawing = dir.Path("large.dwg");
  dwg::test::WriteFileBytes(drawing, dwg::test::LargeDrawing(records));

  for (const dwg::BuildSettings* build : {&dwg::QuillonBuild(), &dwg::TarnwickBuild()}) {
    dwg::test::ScriptedDialogs dialogs;
    dwg::test::CapturedErrors errors;
    dwg::TForm1 form1(*build, dialogs, errors);
    dwg::TForm2 form2(build->drawingWindow, build->paintBox);
    form1.SetDrawingWindow(&form2, &form2);
    form1.show();
    for (int run = 0; run < 2; ++run) {
      dialogs.answers.push_back(QString::fromStdString(drawing));
      const auto start = std::chrono::steady_clock::now();
      form1.Button1Click();
      QApplication::processEvents();  // the memo and the picture are painted
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("%-9s Select File -> filled Memo1, %zu records (%d lines): %.3f s\n", build->programName.c_str(),
                  records, form1.Memo1->document()->blockCount(), seconds);
    }
    for (const QString& error : errors.shown) std::fprintf(stderr, "error: %s\n", error.toLocal8Bit().constData());
  }
  return 0;
}
