#pragma once

// Decoded records: every field widened to 32-bit signed (unsigned bytes and the
// sheet size zero-extended, int16 fields sign-extended), so that sums such as
// X + DeltaX never wrap. Coordinates are drawing units, y growing downwards.

#include <cstdint>
#include <string>
#include <vector>

namespace dwg {

struct SheetSize {
  std::int32_t x = 0;  ///< SheetSizeX, 0..65535
  std::int32_t y = 0;  ///< SheetSizeY, 0..65535; the reference of every y flip
};

struct LineRecord {
  std::int32_t Id2 = 0;
  std::int32_t X = 0;       ///< start point
  std::int32_t Y = 0;
  std::int32_t DeltaX = 0;  ///< end point minus start point
  std::int32_t DeltaY = 0;
  std::int32_t LineStyle = 0;
  std::int32_t Id12 = 0;
  std::int32_t Id13 = 0;
  std::int32_t Id14 = 0;
  std::int32_t Id15 = 0;
};

struct ComponentRecord {
  std::int32_t BlockCount = 0;
  std::int32_t X = 0;  ///< outline corner
  std::int32_t Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t ComponentNumber = 0;
  std::vector<std::uint8_t> ExtraBlocks;  ///< the blocks after the first, as read
};

struct TextRecord {
  std::int32_t BlockCount = 0;
  std::int32_t TextMode = 0;
  std::int32_t X = 0;  ///< text position
  std::int32_t Y = 0;
  std::int32_t TextHeight = 1;    ///< 1..6 or 8
  std::int32_t TextRotation = 0;  ///< 0 or 90
  std::string Text;               ///< assembled per build, 8-bit bytes
  bool TextAltered = false;       ///< the build's assembly changed the bytes read
  std::string SourceText;         ///< the chunks' bytes joined, when TextAltered; else empty
};

struct OtherRecord {
  std::int32_t RecordKind = 0;
  std::int32_t Id2 = 0;
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int32_t DeltaX = 0;
  std::int32_t DeltaY = 0;
  std::int32_t Id11 = 0;
  std::int32_t Id12 = 0;
  std::int32_t Id13 = 0;
  std::int32_t Id14 = 0;
  std::int32_t Id15 = 0;
};

}  // namespace dwg
