#include "pads/pads_item_builder.h"

#include <algorithm>

namespace dwg {
namespace {

// "NAME<index> LINES <ox> <oy> 1 0": the piece's name line at its origin.
void AddPieceName(std::int32_t recordIndex, std::int32_t ox, std::int32_t oy, ByteLines& lines) {
  ByteLines::Builder(lines) << "NAME" << recordIndex << " LINES " << ox << ' ' << oy << " 1 0";
}

void AddPoint(std::int32_t x, std::int32_t y, ByteLines& lines) {
  ByteLines::Builder(lines) << x << ' ' << y;
}

}  // namespace

void AddLinePiece(const LineRecord& r, std::int32_t recordIndex, std::int32_t sheetSizeY,
                  PadsItems& items) {
  const std::int32_t ox = r.X * PadsScale;
  const std::int32_t oy = (sheetSizeY - r.Y) * PadsScale;
  AddPieceName(recordIndex, ox, oy, items.lineItems);
  items.lineItems.Add("OPEN 2 10 255");
  AddPoint(0, 0, items.lineItems);
  AddPoint((r.X + r.DeltaX) * PadsScale - ox, (sheetSizeY - (r.Y + r.DeltaY)) * PadsScale - oy,
           items.lineItems);
}

void AddOutlinePiece(const ComponentRecord& r, std::int32_t recordIndex, std::int32_t sheetSizeY,
                     PadsItems& items) {
  const std::int32_t ox = r.X * PadsScale;
  const std::int32_t oy = (sheetSizeY - r.Y) * PadsScale;
  const std::int32_t w = r.Width * PadsScale;
  const std::int32_t h = r.Height * PadsScale;
  AddPieceName(recordIndex, ox, oy, items.lineItems);
  items.lineItems.Add("CLOSED 5 5 0");
  AddPoint(0, 0, items.lineItems);
  AddPoint(w, 0, items.lineItems);
  AddPoint(w, -h, items.lineItems);
  AddPoint(0, -h, items.lineItems);
  AddPoint(0, 0, items.lineItems);
}

void AddTextItem(const TextRecord& r, std::int32_t sheetSizeY, PadsItems& items) {
  const std::int32_t h = r.TextHeight;
  ByteLines::Builder(items.textItems) << r.X * PadsScale << ' ' << (sheetSizeY - r.Y - h) * PadsScale
                                      << ' ' << r.TextRotation << " 0 " << h * PadsScale << " 10";
  items.textItems.Add(PadsText(r.Text));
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
