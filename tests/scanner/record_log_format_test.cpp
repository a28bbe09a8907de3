/*
 * Pins down the exact text of the log, down to widths, spaces and empty lines, by passing records
 * straight to the append functions. No decoding takes part, so a failure here points at the
 * formatting alone.
 */
#include "scanner/record_log_format.h"

#include <gtest/gtest.h>

namespace dwg {
namespace {

// Index, decimal value and hex value are each padded on the left to a fixed width. The hex has
// capital letters and no leading zero, so 10 is written as A.
TEST(HeaderDump, WritesIndexValueAndHexInFixedWidths) {
  HeaderBytes header{};
  header[7] = 42;
  header[79] = 255;
  header[10] = 0x0A;
  RecordLog log;
  AppendHeaderDump(header, log);
  ASSERT_EQ(log.size(), 80u);
  EXPECT_EQ(log[0], "  0:      0         0");
  EXPECT_EQ(log[7], "  7:     42        2A");
  EXPECT_EQ(log[10], " 10:     10         A");
  EXPECT_EQ(log[79], " 79:    255        FF");
}

TEST(RecordLogLines, EachKindHasItsFormat) {
  RecordLog log;
  AppendLineRecordLog({.Id2 = 1, .X = 10, .Y = 20, .DeltaX = 30, .DeltaY = -5, .LineStyle = 0,
                       .Id12 = 2, .Id13 = 3, .Id14 = 4, .Id15 = 5}, log);
  // The style is logged one higher than it is stored, so 255 must give 256 and not wrap to 0. The
  // end point likewise goes beyond 16 bits, to -65536.
  AppendLineRecordLog({.X = -32768, .Y = 0, .DeltaX = -32768, .DeltaY = 0, .LineStyle = 255}, log);
  AppendComponentRecordLog({.BlockCount = 1, .X = -3, .Y = 4, .Width = 5, .Height = 6,
                            .ComponentNumber = -7, .ExtraBlocks = {}}, log);
  ComponentRecord withExtra{.BlockCount = 2, .X = 1, .Y = 2, .Width = 3, .Height = 4, .ComponentNumber = 9, .ExtraBlocks = {}};
  for (std::uint8_t b = 0; b < 16; ++b) withExtra.ExtraBlocks.push_back(b);
  // A seventeenth byte, one more than the block count of 2 accounts for: the log writes the bytes
  // the record holds and doesn't work out their number from the count.
  withExtra.ExtraBlocks.push_back(0xAB);
  AppendComponentRecordLog(withExtra, log);
  AppendTextRecordLog({.BlockCount = 2, .TextMode = 4, .X = 7, .Y = -8, .TextHeight = 3,
                       .TextRotation = 90, .Text = "VCC"}, log);
  AppendTextRecordLog({.TextMode = 0, .X = 0, .Y = 0, .TextHeight = 1, .TextRotation = 0, .Text = ""}, log);
  AppendOtherRecordLog({.RecordKind = 7, .Id2 = 1, .X = 10, .Y = 20, .DeltaX = -10, .DeltaY = 5,
                        .Id11 = 11, .Id12 = 12, .Id13 = 13, .Id14 = 14, .Id15 = 15}, log);

  const std::vector<std::string> expected = {
      "Line style 1 from 10,20 to 40,15",
      "ID2: 1 ID12: 2 ID13: 3 ID14: 4 ID15: 5",
      "Line style 256 from -32768,0 to -65536,0",
      "ID2: 0 ID12: 0 ID13: 0 ID14: 0 ID15: 0",
      "Component number -7 at -3, 4 size 5 by 6 with 1 lines",
      "",
      "Component number 9 at 1, 2 size 3 by 4 with 2 lines",
      "0 1 2 3 4 5 6 7 8 9 A B C D E F AB ",
      "Text mode 4 height 3 rotation 90 at 7,-8 = VCC",
      "Text mode 0 height 1 rotation 0 at 0,0 = ",
      "ID: 7 from 10,20 to 0,25",
      "ID2: 1 ID11: 11 ID12: 12 ID13: 13 ID14: 14 ID15: 15",
  };
  EXPECT_EQ(log.ToVector(), expected);
}

TEST(RecordLogLines, TextBytesPassThroughUnchanged) {
  RecordLog log;
  // The length of 6 is given because the text contains a zero byte, where a plain literal would
  // end.
  AppendTextRecordLog({.TextHeight = 1, .Text = std::string("a\0b\r\n\xE9", 6)}, log);
  ASSERT_EQ(log.size(), 1u);
  // 41 characters of fixed text plus the 6 bytes make 47. The line break inside the text does not
  // start a new log entry.
  EXPECT_EQ(log[0], std::string("Text mode 0 height 1 rotation 0 at 0,0 = a\0b\r\n\xE9", 47));
}

}  // namespace
}  // namespace dwg
