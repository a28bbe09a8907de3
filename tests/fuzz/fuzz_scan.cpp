// Scans arbitrary bytes as a drawing in either build, with every hand-over
// but the picture plugged in: the record log, the PADS items and file, and
// the report's counts on every input. By a hash of the input's bytes, so
// that a finding replays as it failed: on one input in 4 also the PADS file
// as dwg2pads writes it (during the scan, its line items spooled) and a log
// that only counts its lines; on one in 16 the report's JSON (its text is
// the slowest part, and it only formats what the counts already checked).
// No Qt: thousands of inputs a second. The picture has fuzz_picture, texts
// in the PADS file fuzz_pads_text.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "pads/pads_file_stream.h"
#include "pads/pads_file_writer.h"
#include "elements/decoded_elements.h"
#include "report/report_builder.h"
#include "report/report_json.h"
#include "scanner/byte_sink.h"
#include "scanner/drawing_scanner.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// Where each record began, as the scan said.
class RecordStarts final : public dwg::ScanListener {
 public:
  void RecordEnded(const dwg::RecordExtent& extent, std::int32_t) override { extents.push_back(extent); }
  std::vector<dwg::RecordExtent> extents;
};

// How often `byte` occurs in `text`: through memchr, which the fuzzer does
// not trace compare by compare.
std::size_t Occurrences(const std::string& text, char byte) {
  std::size_t count = 0;
  for (const char* at = text.data(), *end = at + text.size();
       (at = static_cast<const char*>(std::memchr(at, byte, static_cast<std::size_t>(end - at)))) != nullptr; ++at) {
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Kept from input to input with their room, as a window keeps its log.
  static dwg::RecordLog log;
  static dwg::StringSink padsFile;
  static dwg::RecordLog counted;
  // The first byte's lowest bit (a header byte the scan only logs) picks the
  // build: each input runs once, and the fuzzer reaches both builds by
  // changing one bit. The same input always takes the same paths, so a
  // finding replays as it failed.
  const bool reader = size > 0 && (data[0] & 1) != 0;
  const std::size_t hash = std::hash<std::string_view>{}({reinterpret_cast<const char*>(data), size});
  const bool json = hash % 16 == 0;
  const bool asConverted = (hash >> 4) % 4 == 0;  // also as dwg2pads writes it: streamed, the log counted
  {
    const auto assembly = reader ? dwg::TextAssembly::PrintableLimited : dwg::TextAssembly::RawBytes;
    dwg::ElementCollector pads;
    dwg::ReportBuilder report("fuzz");
    dwg::StringSink streamed;  // the PADS file as dwg2pads writes it, during the scan
    std::optional<dwg::PadsFileStream> stream;
    std::optional<dwg::ElementsOfScan> streamedElements;
    dwg::ScanListeners listeners{&pads, &report};
    if (asConverted) listeners.Add(streamedElements.emplace(stream.emplace(streamed)));
    dwg::ScanDrawingBytes({data, size}, "fuzz.dwg", assembly, log, listeners);
    if (stream) stream->Finish();
    Check(log.size() >= 80);
    if (asConverted) {  // a log that only counts numbers its lines as the formatted one does
      counted.CountOnly(true);
      RecordStarts starts;
      dwg::ScanDrawingBytes({data, size}, "fuzz.dwg", assembly, counted, starts);
      Check(counted.TotalLines() == log.TotalLines() && counted.size() == 0);
      // Each record's lines again from its bytes alone (as the windows read
      // a log from the file) are the scan's; so are the header's.
      static dwg::RecordLog again;
      again.Clear();
      dwg::AppendHeaderLog({data, std::min<std::size_t>(size, 80)}, again);
      const std::size_t headerLines = starts.extents.empty() ? log.size() : starts.extents.front().firstLogLine;
      Check(again.size() == headerLines);
      for (std::size_t line = 0; line < again.size(); ++line) Check(again[line] == log[line]);
      for (std::size_t r = 0; r < starts.extents.size(); ++r) {
        const dwg::RecordExtent& e = starts.extents[r];
        const std::uint64_t end = r + 1 < starts.extents.size() ? starts.extents[r + 1].offset
                                                                : e.offset + e.length - e.missingBytes;
        const std::size_t lines = (r + 1 < starts.extents.size() ? starts.extents[r + 1].firstLogLine : log.size()) -
                                  e.firstLogLine;
        again.Clear();
        dwg::AppendRecordLog({data + e.offset, static_cast<std::size_t>(end - e.offset)}, assembly, again);
        Check(again.size() == lines);
        for (std::size_t line = 0; line < lines; ++line) Check(again[line] == log[e.firstLogLine + line]);
      }
      // The longest line, as the log kept it.
      std::size_t longest = 0;
      for (std::size_t line = 0; line < log.size(); ++line) longest = std::max(longest, log[line].size());
      Check(log.LongestBytes() == longest && log[*log.LongestLine()].size() == longest);
    }

    padsFile.text.clear();
    dwg::WritePadsFile(pads.Elements(), padsFile);
    // What the file should hold: two lines a text item, four an open piece
    // (a line), seven a closed one (an outline).
    std::size_t textLines = 0, pieceLines = 0, pieceCount = 0;
    for (const dwg::DecodedElement& e : pads.Elements().Elements()) {
      if (e.kind == dwg::ElementKind::Text) textLines += 2;
      else pieceLines += e.kind == dwg::ElementKind::Line ? 4 : 7, ++pieceCount;
    }
    Check(!asConverted || streamed.text == padsFile.text);
    Check(padsFile.text.rfind("*PADS-POWERLOGIC-V4.0*\r\n*SCH*\r\n*TEXT*\r\n", 0) == 0);
    // Every line of the file is one item line or keyword: no text can split one.
    const std::size_t lineFeeds = Occurrences(padsFile.text, '\n');
    Check(Occurrences(padsFile.text, '\r') == lineFeeds);
    Check(lineFeeds == 4 + textLines + pieceLines);

    // The report counts what the PADS file holds: two lines per text item, one
    // name line per line item; its JSON is always valid UTF-8.
    const dwg::ConversionReport& r = report.Report();
    Check(r.textItems * 2 == textLines);
    // Name lines counted in the file as written, under *LINES*, which follows
    // every text: found by counting lines, as a text's own line may hold
    // "*LINES*" or start with "NAME".
    std::size_t linesAt = 0;
    for (std::size_t line = 0; line < 3 + textLines; ++line) linesAt = padsFile.text.find('\n', linesAt) + 1;
    Check(padsFile.text.compare(linesAt, 9, "*LINES*\r\n") == 0);
    std::size_t pieces = 0;
    for (std::size_t at = linesAt; (at = padsFile.text.find("\nNAME", at)) != std::string::npos; ++at) ++pieces;
    Check(r.lineItems == pieces);
    Check(r.lineItems == pieceCount);
    Check(r.bytes == size);
    Check(r.findings.size() <= dwg::kMaxFindings);
    if (json) Check(!dwg::ReportJson(r).empty());
  }
  return 0;
}
