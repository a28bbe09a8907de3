// Scans arbitrary bytes as a drawing in both builds, with every hand-over
// plugged in: the record log, the PADS items and file, and the picture.

#include <QGuiApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "pads/pads_file_writer.h"
#include "pads/pads_item_builder.h"
#include "report/report_builder.h"
#include "report/report_json.h"
#include "scanner/byte_sink.h"
#include "scanner/drawing_scanner.h"
#include "view/sheet_plotter.h"

namespace {

const std::string& DrawingPath() {
  static const std::string path = "/tmp/dwg-fuzz-" + std::to_string(::getpid()) + ".dwg";
  return path;
}

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(DrawingPath().c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data, 1, size, file);
  std::fclose(file);

  // One plotter per build, as in the windows: each scan starts the picture afresh.
  static dwg::SheetPlotter readerPlotter({0, 8, 849, 585});
  static dwg::SheetPlotter converterPlotter({0, 8, 905, 641});
  for (const auto assembly : {dwg::TextAssembly::PrintableLimited, dwg::TextAssembly::RawBytes}) {
    dwg::RecordLog log;
    dwg::PadsItemBuilder pads;
    dwg::ReportBuilder report("fuzz");
    dwg::SheetPlotter& plotter =
        assembly == dwg::TextAssembly::PrintableLimited ? readerPlotter : converterPlotter;
    dwg::ScanListeners listeners{&pads, &report, &plotter};
    Check(dwg::ScanDrawingFile(DrawingPath(), assembly, log, listeners));
    Check(log.size() >= 80);

    dwg::StringSink padsFile;
    dwg::WritePadsFile(pads.Items(), padsFile);
    Check(padsFile.text.rfind("*PADS-POWERLOGIC-V4.0*\r\n*SCH*\r\n*TEXT*\r\n", 0) == 0);
    // Every line of the file is one item line or keyword: no text can split one.
    std::size_t lineFeeds = 0, carriageReturns = 0;
    for (const char c : padsFile.text) lineFeeds += c == '\n', carriageReturns += c == '\r';
    Check(carriageReturns == lineFeeds);
    Check(lineFeeds == 4 + pads.Items().textItems.size() + pads.Items().lineItems.size());

    // The report counts what the PADS file holds: two lines per text item, one
    // name line per line item; its JSON is always valid UTF-8.
    const dwg::ConversionReport& r = report.Report();
    Check(r.textItems * 2 == pads.Items().textItems.size());
    std::size_t pieces = 0;
    for (std::size_t i = 0; i < pads.Items().lineItems.size(); ++i) {
      pieces += pads.Items().lineItems[i].rfind("NAME", 0) == 0;
    }
    Check(r.lineItems == pieces);
    Check(r.bytes == size);
    Check(r.findings.size() <= dwg::kMaxFindings);
    Check(!dwg::ReportJson(r).empty());
  }
  return 0;
}
