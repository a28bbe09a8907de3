#pragma once

// What a KiCad schematic of a drawing holds, kept in file order as plain
// numbers and text bytes (about 30 bytes an item), so that the file is
// formatted once, as it is written. Fed by the scan (KicadItemBuilder) or
// from a drawing kept in a window: the same calls, the same file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/drawing_records.h"
#include "scanner/text_place.h"
#include "scanner/scan_listener.h"

namespace dwg {

struct KicadItem {
  enum class Kind : std::uint8_t { Line, Outline, Text };
  Kind kind = Kind::Line;
  std::int32_t recordIndex = 0;
  std::int32_t x = 0, y = 0;  ///< drawing units, y downwards
  std::int32_t a = 0, b = 0;  ///< line: DeltaX, DeltaY; outline: Width, Height; text: TextHeight, TextRotation
  TextPlace text;  ///< in the items' text bytes
};

class KicadItems {
 public:
  void Clear();
  void SetSheet(const SheetSize& sheet);
  void AddLine(std::int32_t recordIndex, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy);
  void AddOutline(std::int32_t recordIndex, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  // `text`: the build's bytes, as the PADS file and the picture have them.
  void AddText(std::int32_t recordIndex, std::int32_t x, std::int32_t y, std::int32_t height, std::int32_t rotation,
               std::string_view text);

  const SheetSize& Sheet() const { return sheet_; }
  const std::vector<KicadItem>& Items() const { return items_; }
  std::string_view Text(const KicadItem& item) const {
    return item.text.In(texts_);
  }
  // 128 bits that depend on every value added, in order: the drawing's own
  // name space for the items' UUIDs, so that two runs give the same file.
  std::uint64_t DigestHigh() const { return high_; }
  std::uint64_t DigestLow() const { return low_; }

 private:
  void Mix(std::int64_t value);
  void Mix(std::string_view bytes);

  SheetSize sheet_;
  std::vector<KicadItem> items_;
  std::string texts_;
  std::uint64_t high_ = 0, low_ = 0;
};

// Keeps the items of a scan.
class KicadItemBuilder final : public ScanListener {
 public:
  void ScanStarted(const std::string&) override { items_.Clear(); }
  void SheetDecoded(const SheetSize& sheet) override { items_.SetSheet(sheet); }
  void LineDecoded(const LineRecord& r, std::int32_t index) override {
    items_.AddLine(index, r.X, r.Y, r.DeltaX, r.DeltaY);
  }
  void ComponentDecoded(const ComponentRecord& r, std::int32_t index) override {
    items_.AddOutline(index, r.X, r.Y, r.Width, r.Height);
  }
  void TextDecoded(const TextRecord& r, std::int32_t index) override {
    items_.AddText(index, r.X, r.Y, r.TextHeight, r.TextRotation, r.Text);
  }
  const KicadItems& Items() const { return items_; }

 private:
  KicadItems items_;
};

}  // namespace dwg
