#pragma once

// Byte layout of a drawing file: an 80-byte header, then records made of
// 16-byte blocks, one after the other up to the end of the file.
// Integers are little-endian; offsets count from the structure's first byte.

#include <cstddef>
#include <cstdint>

namespace dwg::layout {

inline constexpr std::size_t kHeaderSize = 80;
inline constexpr std::size_t kSheetSizeXOffset = 7;  // uint16
inline constexpr std::size_t kSheetSizeYOffset = 9;  // uint16

inline constexpr std::size_t kBlockSize = 16;

// Byte 0 of every record.
enum RecordKind : std::uint8_t {
  kComponentKind = 1,
  kLineKind = 2,
  kTextKind = 3,
  // every other value is an "other" record
};

// Offsets shared by all record kinds.
inline constexpr std::size_t kKindOffset = 0;        // uint8
inline constexpr std::size_t kBlockCountOffset = 1;  // uint8, components and texts only
inline constexpr std::size_t kId2Offset = 2;         // uint8 (TextMode for texts)
inline constexpr std::size_t kXOffset = 3;           // int16
inline constexpr std::size_t kYOffset = 5;           // int16
inline constexpr std::size_t kDeltaXOffset = 7;      // int16 (Width for components)
inline constexpr std::size_t kDeltaYOffset = 9;      // int16 (Height for components)
inline constexpr std::size_t kId11Offset = 11;       // uint8 (LineStyle, TextAttributes)
inline constexpr std::size_t kComponentNumberOffset = 11;  // int16

// A component spans max(BlockCount, 1) blocks, a text max(BlockCount, 2);
// lines and other records are always one block.
inline constexpr std::size_t kComponentMinBlocks = 1;
inline constexpr std::size_t kTextMinBlocks = 2;

// TextAttributes (byte 11 of a text record).
inline constexpr std::uint8_t kTextHeightShift = 5;  // bits 5-7: height code
inline constexpr std::uint8_t kTextRotationMask = 0x06;  // bits 1-2: rotated by 90

}  // namespace dwg::layout
