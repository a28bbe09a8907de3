#pragma once

#include <optional>
#include <string>

#include "report/conversion_report.h"
#include "scanner/scan_listener.h"

namespace dwg {

// Counts the report of the current scan at the scanner's hand-over points,
// beside the PADS item builder: no second pass, and memory that does not grow
// with the drawing (findings are capped).
class ReportBuilder final : public ScanListener {
 public:
  explicit ReportBuilder(std::string buildName) : buildName_(std::move(buildName)) {}

  void ScanStarted(const std::string& fileName) override;
  void SheetDecoded(const SheetSize& sheet) override;
  void LineDecoded(const LineRecord& record, std::int32_t recordIndex) override;
  void ComponentDecoded(const ComponentRecord& record, std::int32_t recordIndex) override;
  void TextDecoded(const TextRecord& record, std::int32_t recordIndex) override;
  void OtherDecoded(const OtherRecord& record, std::int32_t recordIndex) override;
  void RecordEnded(const RecordExtent& extent, std::int32_t recordIndex) override;
  void ScanFinished(std::uint64_t fileBytes) override;

  const ConversionReport& Report() const { return report_; }
  // A KiCad schematic of the scan was written, and lost this.
  void SetKicadLosses(const KicadLosses& losses) { report_.kicad = losses; }

 private:
  void CountIfOutside(std::initializer_list<std::pair<std::int32_t, std::int32_t>> points);
  // Counts the finding as omitted when the list is full.
  bool HasRoomForFinding();
  void AddFinding(ReportFinding finding, const RecordExtent& extent);

  std::string buildName_;
  ConversionReport report_;
  // Set by a record's own hand-over, finished once its extent is known.
  std::optional<ReportFinding> pending_;
  bool componentPending_ = false;
};

}  // namespace dwg
