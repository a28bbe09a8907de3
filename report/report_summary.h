#pragma once

#include <cstdint>
#include <string>

#include "report/conversion_report.h"

namespace dwg {

// What a run lost, added up over its drawings.
struct LossTotals {
  std::uint64_t otherRecords = 0;
  std::uint64_t componentsWithExtraBlocks = 0;
  std::uint64_t textsChanged = 0;
  std::uint64_t cutShort = 0;  ///< drawings whose last record the end of the file cuts short
  std::uint64_t headersCutShort = 0;  ///< files shorter than a header

  void Add(const ConversionReport& report);
};

// "not converted: 305 other records, 3 components' extra blocks; 395 texts
// changed; 1 record cut short", or "nothing lost".
std::string LossSummary(const LossTotals& totals);

// The window's line: "1,967 line items, 728 text items; " and the loss
// summary, then "; 2 off the sheet" when records lie off it (no loss).
std::string ReportSummary(const ConversionReport& report);

// 1967 as "1,967".
std::string GroupedNumber(std::uint64_t value);

}  // namespace dwg
