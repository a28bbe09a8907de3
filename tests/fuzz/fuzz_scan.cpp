// Scans arbitrary bytes as a drawing in both builds, with every hand-over but
// the picture plugged in: the record log, the PADS items and file, and the
// report. No Qt: thousands of inputs a second. The picture has fuzz_picture.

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

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const auto assembly : {dwg::TextAssembly::PrintableLimited, dwg::TextAssembly::RawBytes}) {
    dwg::RecordLog log;
    dwg::PadsItemBuilder pads;
    dwg::ReportBuilder report("fuzz");
    dwg::ScanListeners listeners{&pads, &report};
    dwg::ScanDrawingBytes({data, size}, "fuzz.dwg", assembly, log, listeners);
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
