/*
 * Decodes fixed byte positions of the header and of a record's first block into 32-bit fields.
 * Three small readers handle width, byte order and sign, and the record decoders are built on
 * them. Nothing here keeps state or rejects a value: every byte pattern decodes to something.
 */
#include "scanner/record_decoder.h"

#include <algorithm>

namespace dwg {
namespace {

using namespace layout;

std::int32_t U8(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return bytes[offset];
}

std::int32_t U16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // Low byte first: 0x34, 0x12 gives 0x1234, which is 4660. The bytes are promoted to int, so the
  // shift loses no bits.
  return static_cast<std::int32_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::int32_t I16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  // The narrowing to 16 bits brings in the sign: bytes 0xFE, 0xFF read as 65534 and become -2.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(U16(bytes, offset)));
}

// Lines and other records share one layout but for byte 11: a point, a
// difference to the second point, and the id bytes 2 and 12 to 15.
template <typename Record>
void DecodeSegmentFields(const BlockBytes& b, Record& r) {
  r.Id2 = U8(b, kId2Offset);
  r.X = I16(b, kXOffset);
  r.Y = I16(b, kYOffset);
  r.DeltaX = I16(b, kDeltaXOffset);
  r.DeltaY = I16(b, kDeltaYOffset);
  r.Id12 = U8(b, 12);
  r.Id13 = U8(b, 13);
  r.Id14 = U8(b, 14);
  r.Id15 = U8(b, 15);
}

}  // namespace

SheetSize DecodeSheetSize(const HeaderBytes& header) {
  return {U16(header, kSheetSizeXOffset), U16(header, kSheetSizeYOffset)};
}

// The result is never 0, so a scan always moves on. BlockCount 0 gives a component 1 block and a
// text 2; a line has 1 whatever its byte 1 holds.
std::size_t RecordBlockCount(std::uint8_t kind, std::uint8_t blockCount) {
  switch (kind) {
    case kComponentKind:
      return std::max<std::size_t>(blockCount, kComponentMinBlocks);
    case kTextKind:
      return std::max<std::size_t>(blockCount, kTextMinBlocks);
    default:
      return 1;
  }
}

LineRecord DecodeLineRecord(const BlockBytes& b) {
  LineRecord r;
  DecodeSegmentFields(b, r);
  r.LineStyle = U8(b, kId11Offset);
  return r;
}

OtherRecord DecodeOtherRecord(const BlockBytes& b) {
  OtherRecord r;
  DecodeSegmentFields(b, r);
  r.RecordKind = U8(b, kKindOffset);
  r.Id11 = U8(b, kId11Offset);
  return r;
}

ComponentRecord DecodeComponentRecord(const BlockBytes& b) {
  ComponentRecord r;
  // Kept as stored, so it can be 0 although the record spans one block.
  r.BlockCount = U8(b, kBlockCountOffset);
  r.X = I16(b, kXOffset);
  r.Y = I16(b, kYOffset);
  r.Width = I16(b, kDeltaXOffset);
  r.Height = I16(b, kDeltaYOffset);
  r.ComponentNumber = I16(b, kComponentNumberOffset);
  return r;
}

TextRecord DecodeTextRecordFields(const BlockBytes& b) {
  TextRecord r;
  r.BlockCount = U8(b, kBlockCountOffset);
  r.TextMode = U8(b, kId2Offset);
  r.X = I16(b, kXOffset);
  r.Y = I16(b, kYOffset);
  const auto attributes = static_cast<std::uint8_t>(U8(b, kId11Offset));
  r.TextHeight = TextHeightFromAttributes(attributes);
  r.TextRotation = TextRotationFromAttributes(attributes);
  return r;
}

std::int32_t TextHeightFromAttributes(std::uint8_t attributes) {
  // 0xA0 holds code 5 and gives 6; 0xC0 holds code 6, gives 7 and so becomes 1; 0xE0 gives 8.
  const std::int32_t height = (attributes >> kTextHeightShift) + 1;
  return height == 7 ? 1 : height;  // code 6 is drawn like code 0
}

std::int32_t TextRotationFromAttributes(std::uint8_t attributes) {
  // Either bit is enough: 0x02, 0x04 and 0x06 all give 90, while 0x01 gives 0.
  return (attributes & kTextRotationMask) != 0 ? 90 : 0;
}

}  // namespace dwg
