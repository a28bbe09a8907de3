#pragma once

// Turns raw header and record bytes into plain values. Each function takes a
// complete, zero-filled block; reading the file is someone else's job.

#include <array>
#include <cstdint>
#include <span>

#include "scanner/drawing_layout.h"
#include "scanner/drawing_records.h"

namespace dwg {

using HeaderBytes = std::array<std::uint8_t, layout::kHeaderSize>;
using BlockBytes = std::array<std::uint8_t, layout::kBlockSize>;

SheetSize DecodeSheetSize(const HeaderBytes& header);

// Record length in blocks from RecordKind and BlockCount (bytes 0 and 1).
std::size_t RecordBlockCount(std::uint8_t kind, std::uint8_t blockCount);

LineRecord DecodeLineRecord(const BlockBytes& block);
OtherRecord DecodeOtherRecord(const BlockBytes& block);
// ExtraBlocks are appended by the scanner as it reads them.
ComponentRecord DecodeComponentRecord(const BlockBytes& first);
// Everything but Text, which the text assembly fills in.
TextRecord DecodeTextRecordFields(const BlockBytes& first);

std::int32_t TextHeightFromAttributes(std::uint8_t attributes);
std::int32_t TextRotationFromAttributes(std::uint8_t attributes);

}  // namespace dwg
