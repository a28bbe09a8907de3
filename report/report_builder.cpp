/*
 * Gathers a scan's counts and findings from the scanner's calls. A record's own call counts it and
 * may park one finding in `pending_`; RecordEnded, which knows where the record lies, completes
 * that finding and stores it. The sheet must be decoded before the records, because the outside
 * test compares against it. ScanStarted clears everything, and ScanFinished adds the file's size
 * and the case of a header that is itself too short.
 */
#include "report/report_builder.h"

#include <algorithm>

#include "pads/pads_mapping.h"
#include "scanner/drawing_layout.h"

namespace dwg {

void ReportBuilder::ScanStarted(const std::string& fileName) {
  // A fresh report also drops the KiCad losses of the previous scan. `pending_` and
  // `componentPending_` live outside the report, so they are reset too; a leftover would be
  // attached to the first record of the next drawing.
  report_ = ConversionReport{};
  report_.drawing = fileName;
  report_.build = buildName_;
  pending_.reset();
  componentPending_ = false;
}

void ReportBuilder::SheetDecoded(const SheetSize& sheet) { report_.sheet = sheet; }

void ReportBuilder::CountIfOutside(std::initializer_list<std::pair<std::int32_t, std::int32_t>> points) {
  // Returns at the first point outside, so a record counts once however many of its points lie off
  // the sheet. The edges belong to the sheet: with x = 100 as its size, a point at 100 is inside
  // and one at 101 is not.
  for (const auto& [x, y] : points) {
    if (x < 0 || x > report_.sheet.x || y < 0 || y > report_.sheet.y) {
      ++report_.outsideSheet;
      return;
    }
  }
}

void ReportBuilder::LineDecoded(const LineRecord& r, std::int32_t) {
  ++report_.records.line;
  ++report_.lineItems;
  CountIfOutside({{r.X, r.Y}, {r.X + r.DeltaX, r.Y + r.DeltaY}});
}

void ReportBuilder::ComponentDecoded(const ComponentRecord& r, std::int32_t) {
  ++report_.records.component;
  ++report_.lineItems;
  CountIfOutside({{r.X, r.Y}, {r.X + r.Width, r.Y}, {r.X + r.Width, r.Y + r.Height}, {r.X, r.Y + r.Height}});
  componentPending_ = true;  // whether its extra blocks hold bytes of the file shows at its end
}

void ReportBuilder::TextDecoded(const TextRecord& r, std::int32_t recordIndex) {
  ++report_.records.text;
  ++report_.textItems;
  CountIfOutside({{r.X, r.Y}});
  // The PADS file holds PadsText(Text); it differs from the bytes read where
  // the build's assembly changed them or a line break had to go.
  const bool lineBreak = std::any_of(r.Text.begin(), r.Text.end(), [](char c) { return c == '\r' || c == '\n'; });
  if (!r.TextAltered && !lineBreak) return;
  // Counted before the room check, so the total stays exact when the list of findings is full.
  ++report_.textsChanged;
  if (HasRoomForFinding()) {
    pending_ = ReportFinding{.record = recordIndex, .offset = 0, .logLine = 0, .what = "text changed",
                             .written = PadsText(r.Text), .original = r.TextAltered ? r.SourceText : r.Text};
  }
}

void ReportBuilder::OtherDecoded(const OtherRecord& r, std::int32_t recordIndex) {
  ++report_.records.other;
  // The mask keeps the index within the array's 256 entries; the finding's text gives the kind
  // unmasked.
  ++report_.otherKinds[static_cast<std::size_t>(r.RecordKind & 0xFF)];
  if (HasRoomForFinding()) {
    pending_ = ReportFinding{.record = recordIndex, .offset = 0, .logLine = 0,
                             .what = "other record of kind " + std::to_string(r.RecordKind) + " not converted",
                             .written = std::nullopt, .original = std::nullopt};
  }
}

// Has a side effect when it returns false, so ask once per finding. At most one finding is parked
// between asking and storing, so the room granted is still there when AddFinding runs.
bool ReportBuilder::HasRoomForFinding() {
  if (report_.findings.size() < kMaxFindings) return true;
  ++report_.findingsOmitted;
  return false;
}

void ReportBuilder::RecordEnded(const RecordExtent& extent, std::int32_t recordIndex) {
  if (componentPending_) {
    componentPending_ = false;
    // Only bytes really present count. If a component claims two blocks and the second lies wholly
    // past the end of the file, `fromFile` is one block and no extra blocks are reported.
    const std::uint64_t fromFile = extent.length - extent.missingBytes;
    // The comma operator raises the counter only when the size test holds, and before the room
    // check, so omitted findings are counted as components all the same.
    if (fromFile > layout::kBlockSize && (++report_.componentsWithExtraBlocks, HasRoomForFinding())) {
      pending_ = ReportFinding{.record = recordIndex, .offset = 0, .logLine = 0,
                               .what = "extra blocks not converted (" +
                                       std::to_string(fromFile - layout::kBlockSize) + " bytes)",
                               .written = std::nullopt, .original = std::nullopt};
    }
  }
  // Stored before the cut-short test, so a record that is both changed and cut short gives two
  // findings, in this order, each with its own room check.
  if (pending_) {
    AddFinding(std::move(*pending_), extent);
    pending_.reset();
  }
  if (extent.missingBytes > 0) {
    report_.cutShort = CutShort{.record = recordIndex, .offset = extent.offset, .missingBytes = extent.missingBytes};
    if (HasRoomForFinding()) AddFinding(ReportFinding{.record = recordIndex, .offset = 0, .logLine = 0,
                             .what = "cut short by the end of the file (" + std::to_string(extent.missingBytes) +
                                     " bytes missing)",
                             .written = std::nullopt, .original = std::nullopt},
               extent);
  }
}

// Replaces the zeros that the findings were created with for offset and log line.
void ReportBuilder::AddFinding(ReportFinding finding, const RecordExtent& extent) {
  finding.offset = extent.offset;
  finding.logLine = extent.firstLogLine;
  report_.findings.push_back(std::move(finding));
}

void ReportBuilder::ScanFinished(std::uint64_t fileBytes) {
  report_.bytes = fileBytes;
  // A file shorter than the header (an empty file, a text file given by
  // mistake) is scanned as any other, its missing bytes as zeros: it lost
  // all of them, and says so, first.
  if (fileBytes < layout::kHeaderSize) {
    const std::uint64_t missing = layout::kHeaderSize - fileBytes;
    // Takes the place of any cut-short record noted during the scan. A file of 30 bytes lacks 50
    // of the header's 80.
    report_.cutShort = CutShort{.record = -1, .offset = 0, .missingBytes = missing, .header = true};
    report_.findings.insert(report_.findings.begin(),
                            ReportFinding{.record = -1, .offset = 0, .logLine = 0,  // no record: the header
                                          .what = "the header is cut short by the end of the file (" +
                                                  std::to_string(missing) + " bytes missing)",
                                          .written = std::nullopt, .original = std::nullopt});
    // The insertion at the front asks for no room: a full list grows to 1001, then its last
    // finding is dropped and counted as omitted.
    if (report_.findings.size() > kMaxFindings) {
      report_.findings.pop_back();
      ++report_.findingsOmitted;
    }
  }
}

}  // namespace dwg
