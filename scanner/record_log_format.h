#pragma once

// The record log's line formats, all in one place. Each function appends the
// lines of one header or record to the log; to a log that only counts
// (CountsOnly), just their number.

#include <span>

#include "scanner/byte_lines.h"
#include "scanner/drawing_records.h"
#include "scanner/record_decoder.h"

namespace dwg {

// 80 lines "%3d:  %5d     %5X": index, value, value in hexadecimal.
void AppendHeaderDump(const HeaderBytes& header, RecordLog& log);

void AppendLineRecordLog(const LineRecord& record, RecordLog& log);
// The "Component number" line, then the HexDumpLine of ExtraBlocks (may be empty).
void AppendComponentRecordLog(const ComponentRecord& record, RecordLog& log);
void AppendTextRecordLog(const TextRecord& record, RecordLog& log);
void AppendOtherRecordLog(const OtherRecord& record, RecordLog& log);

}  // namespace dwg
