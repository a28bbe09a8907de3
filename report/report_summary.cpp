/*
 * Turns loss counts into one line of text, naming only the losses that are not zero. ReportSummary
 * puts its single report through LossTotals, so one drawing and a whole run are worded by the same
 * code.
 */
#include "report/report_summary.h"

#include <vector>

namespace dwg {
namespace {

std::string Counted(std::uint64_t n, const char* one, const char* many) {
  return GroupedNumber(n) + " " + (n == 1 ? one : many);
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string text;
  // The separator goes before every part but the first, told by the text still being empty; parts
  // must therefore not be empty themselves.
  for (const std::string& part : parts) text += (text.empty() ? "" : separator) + part;
  return text;
}

}  // namespace

void LossTotals::Add(const ConversionReport& report) {
  otherRecords += report.records.other;
  componentsWithExtraBlocks += report.componentsWithExtraBlocks;
  textsChanged += report.textsChanged;
  // A report holds one cut at most, so a drawing raises one of the two counters, never both.
  if (report.cutShort) ++(report.cutShort->header ? headersCutShort : cutShort);
}

std::string LossSummary(const LossTotals& t) {
  std::vector<std::string> notConverted;
  if (t.otherRecords) notConverted.push_back(Counted(t.otherRecords, "other record", "other records"));
  if (t.componentsWithExtraBlocks) {
    notConverted.push_back(Counted(t.componentsWithExtraBlocks, "component's extra blocks", "components' extra blocks"));
  }
  std::vector<std::string> parts;
  // Commas join the kinds under the one "not converted" heading; semicolons separate the headings.
  if (!notConverted.empty()) parts.push_back("not converted: " + Joined(notConverted, ", "));
  if (t.textsChanged) parts.push_back(Counted(t.textsChanged, "text changed", "texts changed"));
  if (t.headersCutShort) parts.push_back(Counted(t.headersCutShort, "header cut short", "headers cut short"));
  if (t.cutShort) parts.push_back(Counted(t.cutShort, "record cut short", "records cut short"));
  return parts.empty() ? "nothing lost" : Joined(parts, "; ");
}

std::string ReportSummary(const ConversionReport& report) {
  LossTotals totals;
  totals.Add(report);
  std::string summary = Counted(report.lineItems, "line item", "line items") + ", " +
                        Counted(report.textItems, "text item", "text items") + "; " + LossSummary(totals);
  if (report.outsideSheet) summary += "; " + GroupedNumber(report.outsideSheet) + " off the sheet";
  return summary;
}

std::string GroupedNumber(std::uint64_t value) {
  std::string digits = std::to_string(value);
  // Works from the right, so positions still to come do not shift: 1234567 becomes 1234,567 and
  // then 1,234,567. Stopping at three digits avoids a leading comma.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

}  // namespace dwg
