#include "report/report_json.h"

#include <nlohmann/json.hpp>

namespace dwg {
namespace {

using Json = nlohmann::ordered_json;  // fields in the order a reader expects them

std::string Latin1ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text.push_back(c);
    } else {
      text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return text;
}

bool IsUtf8(std::string_view bytes) {
  try {
    (void)Json(std::string(bytes)).dump();  // the library checks what it writes
    return true;
  } catch (const Json::type_error&) {
    return false;
  }
}

Json FindingJson(const ReportFinding& finding) {
  Json entry{{"record", finding.record}, {"offset", finding.offset}, {"log_line", finding.logLine},
             {"what", finding.what}};
  if (finding.written) entry["written"] = Latin1ToUtf8(*finding.written);
  if (finding.original) entry["original"] = Latin1ToUtf8(*finding.original);
  return entry;
}

}  // namespace

std::string ReportJson(const ConversionReport& r) {
  Json otherKinds = Json::object();
  for (std::size_t kind = 0; kind < r.otherKinds.size(); ++kind) {
    if (r.otherKinds[kind] != 0) otherKinds[std::to_string(kind)] = r.otherKinds[kind];
  }
  Json cutShort = nullptr;
  if (r.cutShort) {
    cutShort = Json{{"record", r.cutShort->record}, {"offset", r.cutShort->offset},
                    {"missing_bytes", r.cutShort->missingBytes}};
  }
  Json findings = Json::array();
  for (const ReportFinding& finding : r.findings) findings.push_back(FindingJson(finding));

  Json report{
      {"drawing", IsUtf8(r.drawing) ? r.drawing : Latin1ToUtf8(r.drawing)},
      {"build", r.build},
      {"bytes", r.bytes},
      {"sheet", {{"x", r.sheet.x}, {"y", r.sheet.y}}},
      {"records",
       {{"line", r.records.line}, {"component", r.records.component}, {"text", r.records.text},
        {"other", r.records.other}}},
      {"other_kinds", otherKinds},
      {"pads", {{"text_items", r.textItems}, {"line_items", r.lineItems}}},
      {"cut_short", cutShort},
      {"texts_changed", r.textsChanged},
      {"components_with_extra_blocks", r.componentsWithExtraBlocks},
      {"outside_sheet", r.outsideSheet},
      {"lost_something", r.LostSomething()},
      {"findings", findings},
      {"findings_omitted", r.findingsOmitted},
  };
  if (r.kicad) {  // only for runs that wrote one: every other report stays as it was
    report["kicad"] = Json{{"texts_changed", r.kicad->textsChanged}, {"page_limited", r.kicad->pageLimited}};
  }
  return report.dump(2) + "\n";
}

void WriteReportJson(const ConversionReport& report, ByteSink& sink) { sink.Write(ReportJson(report)); }

}  // namespace dwg
