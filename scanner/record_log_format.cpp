/*
 * Writes decoded values as log lines, or only adds their number when the log just counts. The two
 * ways must agree: the scanner takes each record's first log line from the running total, so a
 * line added to a format needs its CountLines argument changed too.
 */
#include "scanner/record_log_format.h"

namespace dwg {

void AppendHeaderDump(const HeaderBytes& header, RecordLog& log) {
  if (log.CountsOnly()) return log.CountLines(header.size());
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::int32_t value = header[i];
    ByteLines::Builder line(log);
    line.Padded(static_cast<std::int32_t>(i), 3) << ":  ";
    line.Padded(value, 5) << "     ";
    line.Hex(static_cast<std::uint32_t>(value), 5);
  }
}

void AppendLineRecordLog(const LineRecord& r, RecordLog& log) {
  if (log.CountsOnly()) return log.CountLines(2);
  // The style is shown one higher than stored, so 0 reads as 1. The end point is start plus
  // difference: X 100 with DeltaX -30 ends at 70.
  ByteLines::Builder(log) << "Line style " << r.LineStyle + 1 << " from " << r.X << ','
                          << r.Y << " to " << r.X + r.DeltaX << ',' << r.Y + r.DeltaY;
  ByteLines::Builder(log) << "ID2: " << r.Id2 << " ID12: " << r.Id12 << " ID13: " << r.Id13
                          << " ID14: " << r.Id14 << " ID15: " << r.Id15;
}

void AppendComponentRecordLog(const ComponentRecord& r, RecordLog& log) {
  if (log.CountsOnly()) return log.CountLines(2);
  // The number before "lines" is the raw BlockCount, not the count of blocks read.
  ByteLines::Builder(log) << "Component number " << r.ComponentNumber << " at " << r.X << ", "
                          << r.Y << " size " << r.Width << " by " << r.Height << " with "
                          << r.BlockCount << " lines";
  // Written even when ExtraBlocks is empty, which keeps the count at two.
  ByteLines::Builder(log).HexBytes(r.ExtraBlocks);
}

void AppendTextRecordLog(const TextRecord& r, RecordLog& log) {
  if (log.CountsOnly()) return log.CountLines(1);
  ByteLines::Builder(log) << "Text mode " << r.TextMode << " height " << r.TextHeight
                          << " rotation " << r.TextRotation << " at " << r.X << ',' << r.Y
                          << " = " << r.Text;
}

void AppendOtherRecordLog(const OtherRecord& r, RecordLog& log) {
  if (log.CountsOnly()) return log.CountLines(2);
  // The end point is worked out as for a line, but byte 11 is printed below as stored, without the
  // added 1.
  ByteLines::Builder(log) << "ID: " << r.RecordKind << " from " << r.X << ',' << r.Y << " to "
                          << r.X + r.DeltaX << ',' << r.Y + r.DeltaY;
  ByteLines::Builder(log) << "ID2: " << r.Id2 << " ID11: " << r.Id11 << " ID12: " << r.Id12
                          << " ID13: " << r.Id13 << " ID14: " << r.Id14 << " ID15: " << r.Id15;
}

}  // namespace dwg
