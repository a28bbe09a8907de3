/*
 * Checks how single header bytes and 16-byte blocks turn into record fields, with no file or scan
 * around them. Each test feeds hand-made bytes to a decoder or to one of the small rules for block
 * count, text height and rotation. Two-byte values are little-endian throughout, unsigned for the
 * sheet size and signed in the records.
 */
#include "scanner/record_decoder.h"

#include <gtest/gtest.h>

namespace dwg {
namespace {

// Bytes that are not given stay zero, so a test lists only what it needs. The list must not be
// longer than a block, since the copy doesn't check.
BlockBytes Block(std::initializer_list<std::uint8_t> bytes) {
  BlockBytes block{};
  std::copy(bytes.begin(), bytes.end(), block.begin());
  return block;
}

TEST(SheetSize, TakesUnsignedLittleEndianFromBytes7To10) {
  HeaderBytes header{};
  // 0x0320 is 800 and 0x0258 is 600, low byte first.
  header[7] = 0x20, header[8] = 0x03, header[9] = 0x58, header[10] = 0x02;
  EXPECT_EQ(DecodeSheetSize(header).x, 800);
  EXPECT_EQ(DecodeSheetSize(header).y, 600);
  header[7] = header[8] = header[9] = header[10] = 0xFF;
  EXPECT_EQ(DecodeSheetSize(header).x, 65535);
  EXPECT_EQ(DecodeSheetSize(header).y, 65535);
}

TEST(RecordBlockCount, FollowsKindAndBlockCount) {
  struct Row {
    std::uint8_t kind, blockCount;
    std::size_t blocks;
  };
  // Kind 1 takes its count but at least one block, kind 3 at least two, and other kinds take one
  // block whatever the count says.
  for (const Row& row : {Row{1, 0, 1}, Row{1, 1, 1}, Row{1, 3, 3}, Row{1, 255, 255},
                         Row{3, 0, 2}, Row{3, 1, 2}, Row{3, 2, 2}, Row{3, 5, 5},
                         Row{2, 9, 1}, Row{0, 9, 1}, Row{4, 200, 1}, Row{255, 255, 1}}) {
    EXPECT_EQ(RecordBlockCount(row.kind, row.blockCount), row.blocks)
        << "kind " << int(row.kind) << " count " << int(row.blockCount);
  }
}

TEST(TextAttributes, HeightSkipsSevenAndRotationReadsBitsOneAndTwo) {
  // Indexed by the top three bits. The height is that value plus one, except that 6 gives 1
  // instead of 7.
  const std::int32_t heights[8] = {1, 2, 3, 4, 5, 6, 1, 8};
  for (int v = 0; v < 8; ++v) {
    EXPECT_EQ(TextHeightFromAttributes(static_cast<std::uint8_t>(v << 5)), heights[v]) << v;
  }
  EXPECT_EQ(TextHeightFromAttributes(0xC0), 1);
  EXPECT_EQ(TextHeightFromAttributes(0xE0), 8);
  for (std::uint8_t a : {0x02, 0x04, 0x06, 0xFF}) EXPECT_EQ(TextRotationFromAttributes(a), 90) << int(a);
  // 0xF9 sets every bit but 1 and 2, so nothing else in the byte can turn the text.
  for (std::uint8_t a : {0x00, 0x01, 0x08, 0x10, 0xF9}) EXPECT_EQ(TextRotationFromAttributes(a), 0) << int(a);
  EXPECT_EQ(TextHeightFromAttributes(0x46), 3);
  EXPECT_EQ(TextRotationFromAttributes(0x46), 90);
}

TEST(LineRecord, DecodesEveryFieldSignExtended) {
  const LineRecord r = DecodeLineRecord(Block({
      2, 9,        // kind, not read
      0xFE,        // Id2 (unsigned)
      0x00, 0x80,  // X = -32768
      0xFF, 0x7F,  // Y = 32767
      0x00, 0x80,  // DeltaX = -32768
      0x01, 0x00,  // DeltaY = 1
      0xFF,        // LineStyle
      12, 13, 14, 0x80}));
  EXPECT_EQ(r.Id2, 254);
  EXPECT_EQ(r.X, -32768);
  EXPECT_EQ(r.Y, 32767);
  // The sum is made in a type wider than 16 bits; wrapped to 16 bits it would be 0.
  EXPECT_EQ(r.X + r.DeltaX, -65536);  // no 16-bit wrap
  EXPECT_EQ(r.Y + r.DeltaY, 32768);
  EXPECT_EQ(r.LineStyle, 255);
  EXPECT_EQ(r.Id12, 12);
  EXPECT_EQ(r.Id15, 128);
}

TEST(ComponentAndTextAndOther, DecodeTheirFields) {
  // The number's bytes 0x39, 0x30 read as 0x3039 = 12345.
  const ComponentRecord c = DecodeComponentRecord(Block({1, 3, 0, 10, 0, 20, 0, 0xFF, 0xFF, 40, 0, 0x39, 0x30}));
  EXPECT_EQ(c.BlockCount, 3);
  EXPECT_EQ(c.X, 10);
  EXPECT_EQ(c.Y, 20);
  EXPECT_EQ(c.Width, -1);
  EXPECT_EQ(c.Height, 40);
  EXPECT_EQ(c.ComponentNumber, 12345);

  // 0xE2 has 7 in its top three bits, giving height 8, and bit 1 set, giving rotation 90.
  const TextRecord t = DecodeTextRecordFields(Block({3, 2, 7, 0xF6, 0xFF, 5, 0, 0, 0, 0, 0, 0xE2}));
  EXPECT_EQ(t.TextMode, 7);
  EXPECT_EQ(t.X, -10);
  EXPECT_EQ(t.Y, 5);
  EXPECT_EQ(t.TextHeight, 8);
  EXPECT_EQ(t.TextRotation, 90);

  const OtherRecord o = DecodeOtherRecord(Block({7, 0, 22, 1, 0, 2, 0, 3, 0, 4, 0, 11, 12, 13, 14, 15}));
  EXPECT_EQ(o.RecordKind, 7);
  EXPECT_EQ(o.Id2, 22);
  EXPECT_EQ(o.X + o.DeltaX, 4);
  EXPECT_EQ(o.Y + o.DeltaY, 6);
  EXPECT_EQ(o.Id11, 11);
  EXPECT_EQ(o.Id15, 15);
}

}  // namespace
}  // namespace dwg
