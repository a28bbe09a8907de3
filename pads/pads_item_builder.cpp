/*
 * Converts decoded records to PADS numbers and collects them in lists as the scanner reports them.
 * The start of a scan clears the lists and the sheet height, and the sheet's record sets the
 * height again. Each record is flipped with the height held at that moment, so the sheet has to
 * come before the items.
 */
#include "pads/pads_item_builder.h"

#include <algorithm>

namespace dwg {
LinePiece LinePieceOf(const LineRecord& r, std::int32_t recordIndex, std::int32_t sheetSizeY) {
  const std::int32_t ox = r.X * PadsScale;
  const std::int32_t oy = (sheetSizeY - r.Y) * PadsScale;
  // The second point is relative to the first: with sheet height 100, Y 20 and DeltaY 30, oy is
  // 4000 and b is 2500 - 4000 = -1500.
  return {.recordIndex = recordIndex, .ox = ox, .oy = oy, .a = (r.X + r.DeltaX) * PadsScale - ox,
          .b = (sheetSizeY - (r.Y + r.DeltaY)) * PadsScale - oy, .closed = false};
}

LinePiece OutlinePieceOf(const ComponentRecord& r, std::int32_t recordIndex, std::int32_t sheetSizeY) {
  // The height stays unflipped here because AppendPieceText negates it, drawing the outline
  // downwards from its origin.
  return {.recordIndex = recordIndex, .ox = r.X * PadsScale, .oy = (sheetSizeY - r.Y) * PadsScale,
          .a = r.Width * PadsScale, .b = r.Height * PadsScale, .closed = true};
}

TextItem TextItemOf(const TextRecord& r, std::int32_t sheetSizeY) {
  const std::int32_t h = r.TextHeight;
  // Taking off the height moves the position to the text's other edge: sheet height 100, Y 20 and
  // height 8 give y 3600.
  return {.x = r.X * PadsScale, .y = (sheetSizeY - r.Y - h) * PadsScale, .rotation = r.TextRotation,
          .height = h * PadsScale};
}

void AddLinePiece(const LineRecord& r, std::int32_t recordIndex, std::int32_t sheetSizeY, PadsItems& items) {
  items.lineItems.Add(LinePieceOf(r, recordIndex, sheetSizeY));
}

void AddOutlinePiece(const ComponentRecord& r, std::int32_t recordIndex, std::int32_t sheetSizeY,
                     PadsItems& items) {
  items.lineItems.Add(OutlinePieceOf(r, recordIndex, sheetSizeY));
}

void AddTextItem(const TextRecord& r, std::int32_t sheetSizeY, PadsItems& items) {
  items.textItems.Add(TextItemOf(r, sheetSizeY), PadsText(r.Text));
}

std::string PadsText(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, '?');
  return text;
}

void PadsItemBuilder::ScanStarted(const std::string&) {
  items_ = PadsItems{};  // releases the previous scan's lists
  sheetSizeY_ = 0;
}

void PadsItemBuilder::SheetDecoded(const SheetSize& sheet) { sheetSizeY_ = sheet.y; }

void PadsItemBuilder::LineDecoded(const LineRecord& record, std::int32_t recordIndex) {
  AddLinePiece(record, recordIndex, sheetSizeY_, items_);
}

void PadsItemBuilder::ComponentDecoded(const ComponentRecord& record, std::int32_t recordIndex) {
  AddOutlinePiece(record, recordIndex, sheetSizeY_, items_);
}

void PadsItemBuilder::TextDecoded(const TextRecord& record, std::int32_t) {
  AddTextItem(record, sheetSizeY_, items_);
}

}  // namespace dwg
