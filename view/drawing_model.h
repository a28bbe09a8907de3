#pragma once

// The drawing as the scan decoded it, kept so that any view can be drawn
// again without rescanning: the sheet and every line, component and text in
// file order, with its RecordIndex and its first record-log line. Compact
// (40 bytes per element, texts in one arena) and with a grid index for
// finding what lies under a point.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/scan_listener.h"
#include "view/view_rect.h"

namespace dwg {

enum class ElementKind : std::uint8_t { Line, Component, Text };

struct DrawnElement {
  std::int32_t x = 0, y = 0;
  std::int32_t a = 0, b = 0;  ///< line: DeltaX, DeltaY; component: Width, Height; text: TextHeight, TextRotation
  std::int32_t recordIndex = 0;
  std::uint32_t logLine = 0;  ///< first line of the record log, 0-based
  std::uint32_t logLines = 1; ///< how many lines the record has there
  std::uint32_t textBegin = 0;
  std::uint32_t textLength = 0;
  ElementKind kind = ElementKind::Line;
};

// A box in drawing units (y downwards).
struct DrawingBox {
  double left, top, right, bottom;
};

class DrawingModel final : public ScanListener {
 public:
  void ScanStarted(const std::string& fileName) override;
  void SheetDecoded(const SheetSize& sheet) override { sheet_ = sheet; }
  void LineDecoded(const LineRecord& record, std::int32_t recordIndex) override;
  void ComponentDecoded(const ComponentRecord& record, std::int32_t recordIndex) override;
  void TextDecoded(const TextRecord& record, std::int32_t recordIndex) override;
  void RecordEnded(const RecordExtent& extent, std::int32_t recordIndex) override;
  void ScanFinished(std::uint64_t fileBytes) override;

  const SheetSize& Sheet() const { return sheet_; }
  const std::vector<DrawnElement>& Elements() const { return elements_; }
  std::string_view Text(const DrawnElement& element) const {
    return std::string_view(texts_).substr(element.textBegin, element.textLength);
  }
  // The records rebuilt for drawing them again.
  LineRecord LineOf(const DrawnElement& e) const;
  ComponentRecord ComponentOf(const DrawnElement& e) const;

  // How large a text's cell is in drawing units per pixel of its height;
  // set by the view that knows its pixels, before Index().
  void SetTextScale(double unitsPerPixel) { textUnitsPerPixel_ = unitsPerPixel; }
  // The element's extent; a text's from its cell size and characters.
  DrawingBox Box(const DrawnElement& e) const;

  // The element drawn last among those within `tolerance` drawing units of
  // (x, y); answered from a uniform grid over the elements' extent.
  std::optional<std::size_t> HitTest(double x, double y, double tolerance) const;
  // The element whose record's log lines hold `logLine`.
  std::optional<std::size_t> ElementAtLogLine(std::uint64_t logLine) const;

 private:
  void BuildIndex();
  double Distance(const DrawnElement& e, double x, double y) const;

  SheetSize sheet_;
  std::vector<DrawnElement> elements_;
  std::string texts_;
  double textUnitsPerPixel_ = 1.0;
  std::optional<std::size_t> open_;  ///< the element whose log lines are still being counted
  // Grid: cellStart_[c]..cellStart_[c+1] index cellEntries_; elements too
  // large for the grid are in wide_, tried for every point.
  DrawingBox gridBox_{};
  int gridSide_ = 0;
  std::vector<std::uint32_t> cellStart_;
  std::vector<std::uint32_t> cellEntries_;
  std::vector<std::uint32_t> wide_;
};

}  // namespace dwg
