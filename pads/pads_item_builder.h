#pragma once

// Turns decoded records into PADS item lines. A drawing point (x, y) becomes
// the PADS point (x * PadsScale, (SheetSizeY - y) * PadsScale): scaled, and
// flipped so that y grows upwards from the bottom of the sheet.

#include <cstdint>

#include "pads/pads_items.h"
#include "scanner/byte_lines.h"
#include "scanner/drawing_records.h"
#include "scanner/scan_listener.h"

namespace dwg {

inline constexpr std::int32_t PadsScale = 50;  ///< PADS units per drawing unit

// The item lists of one scan.
struct PadsItems {
  PadsTextItems textItems;  ///< PadsTextItems, under *TEXT*
  PadsLineItems lineItems;  ///< PadsLineItems, under *LINES*
};

// A line record as an open two-point piece NAME<recordIndex>.
LinePiece LinePieceOf(const LineRecord& record, std::int32_t recordIndex, std::int32_t sheetSizeY);
// A component outline as a closed five-point piece NAME<recordIndex>.
LinePiece OutlinePieceOf(const ComponentRecord& record, std::int32_t recordIndex, std::int32_t sheetSizeY);
// A text record's position line; its text line is PadsText(Text).
TextItem TextItemOf(const TextRecord& record, std::int32_t sheetSizeY);

// Appends a line record as an open two-point piece NAME<recordIndex>.
void AddLinePiece(const LineRecord& record, std::int32_t recordIndex, std::int32_t sheetSizeY,
                  PadsItems& items);
// Appends a component outline as a closed five-point piece NAME<recordIndex>.
void AddOutlinePiece(const ComponentRecord& record, std::int32_t recordIndex,
                     std::int32_t sheetSizeY, PadsItems& items);
// Appends a text item: its position line and its text line, PadsText(Text).
void AddTextItem(const TextRecord& record, std::int32_t sheetSizeY, PadsItems& items);

// A text as the PADS file holds it: CR and LF bytes are written as "?", as a
// line break there would split the item and let a drawing's text forge lines
// of the PADS file.
std::string PadsText(std::string text);

// Builds the item lists of the current scan at the scanner's hand-over points.
class PadsItemBuilder final : public ScanListener {
 public:
  void ScanStarted(const std::string& fileName) override;
  void SheetDecoded(const SheetSize& sheet) override;
  void LineDecoded(const LineRecord& record, std::int32_t recordIndex) override;
  void ComponentDecoded(const ComponentRecord& record, std::int32_t recordIndex) override;
  void TextDecoded(const TextRecord& record, std::int32_t recordIndex) override;

  const PadsItems& Items() const { return items_; }

 private:
  PadsItems items_;
  std::int32_t sheetSizeY_ = 0;
};

}  // namespace dwg
