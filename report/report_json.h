#pragma once

#include <string>

#include "report/conversion_report.h"
#include "scanner/byte_sink.h"

namespace dwg {

// The report as a JSON document (UTF-8, two-space indent, a final newline).
// A drawing's bytes (texts) map one byte to one character (Latin-1); the
// drawing's name is kept as it is when it is UTF-8, read as Latin-1 when not.
std::string ReportJson(const ConversionReport& report);
void WriteReportJson(const ConversionReport& report, ByteSink& sink);

}  // namespace dwg
