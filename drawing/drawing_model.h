#pragma once

// The drawing as the scan decoded it, kept so that any view can be drawn
// again without rescanning: the store of decoded elements, each element's
// lines in the record log, and a grid index for finding what lies under a
// point and what a view holds. 40 bytes an element.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "elements/decoded_elements.h"
#include "memory/spillable.h"
#include "scanner/scan_listener.h"
#include "geometry/view_rect.h"

namespace dwg {

// Where an element's record stands in the record log.
struct LogSpan {
  std::uint32_t first = 0;  ///< first line of the record log, 0-based
  std::uint32_t count = 1;  ///< how many lines the record has there
};

// A box in drawing units (y downwards).
struct DrawingBox {
  double left, top, right, bottom;
};

class DrawingModel final : public ScanOfElements {
 public:
  void ScanStarted(const std::string& fileName) override;
  void SheetDecoded(const SheetSize& sheet) override { store_.SetSheet(sheet); }
  // A record's element kept (DecodedElements::Add), as the scan's are, for
  // a caller that made it already.
  void Add(const DecodedElement& element, std::string_view text);
  void RecordEnded(const RecordExtent& extent, std::int32_t recordIndex) override;
  void ScanFinished(std::uint64_t fileBytes) override;

  // Room for the elements of a file of this size, taken after ScanStarted
  // (DecodedElements::Reserve).
  void Reserve(std::uint64_t fileBytes);

  // What the scan decoded: what the PADS file, the KiCad schematic and every
  // view of the drawing are made from.
  const DecodedElements& Store() const { return store_; }
  const SheetSize& Sheet() const { return store_.Sheet(); }
  const ElementList& Elements() const { return store_.Elements(); }
  std::string_view Text(const DecodedElement& element) const { return store_.Text(element); }
  LogSpan LogSpanOf(std::size_t element) const { return logSpans_[element]; }

  // How large a text's cell is in drawing units per pixel of its height;
  // set by the view that knows its pixels, before Index().
  void SetTextScale(double unitsPerPixel) { SetTextScale(unitsPerPixel, unitsPerPixel, 0); }
  // Across and down may differ; lines split at '|' stand at least
  // `lineStepPixels` apart (the axis font's height).
  void SetTextScale(double unitsPerPixelX, double unitsPerPixelY, int lineStepPixels) {
    textUnitsPerPixelX_ = unitsPerPixelX;
    textUnitsPerPixel_ = unitsPerPixelY;
    textLineStep_ = lineStepPixels;
  }
  // The text scale for another picture size, once the scan is over: the
  // index and the extent are made again with the texts' new boxes (only
  // where the scale changed).
  void Rescale(double unitsPerPixelX, double unitsPerPixelY, int lineStepPixels);
  // The element's extent; a text's from its cell size and characters.
  DrawingBox Box(const DecodedElement& e) const;

  // The element drawn last among those within `tolerance` drawing units of
  // (x, y): near a line, on or inside an outline or a text's box.
  // With `onText`, a text near the point by its estimated box is asked
  // whether the point is on it as drawn.
  std::optional<std::size_t> HitTest(double x, double y, double tolerance,
                                     const std::function<bool(std::size_t)>& onText = {}) const;
  // Replaces `out` with the elements meeting `box` (edges included), each
  // once, in file order: a line where its segment does, anything else where
  // its Box does. A box turned inside out or with a NaN side holds nothing.
  void ElementsIn(const DrawingBox& box, std::vector<std::uint32_t>& out) const;
  // The box holding every element; nothing without elements.
  std::optional<DrawingBox> Extent() const { return extent_; }
  // For a drawing kept on show while the next loads (see memory/spillable.h):
  // its elements, their texts, log lines and grid index handed to `file`,
  // from a thread of its own. Nothing changes them once the scan is over
  // but Rescale's grid, which stops the move of the grid first and waits
  // for it.
  void MoveTo(SpillFile& file) const;
  // The element whose record's log lines hold `logLine`.
  std::optional<std::size_t> ElementAtLogLine(std::uint64_t logLine) const;

 private:
  void ElementDecoded(const DecodedElement& element, std::string_view text) override { Add(element, text); }
  void BuildIndex();
  double Distance(const DecodedElement& e, double x, double y) const;

  DecodedElements store_;
  SpillableVector<LogSpan> logSpans_;  ///< one an element
  double textUnitsPerPixel_ = 1.0;   ///< down
  double textUnitsPerPixelX_ = 1.0;  ///< across
  int textLineStep_ = 0;
  std::optional<std::size_t> open_;  ///< the element whose log lines are still being counted
  // Grids of 1, 2, 4, ... up to 2^(levels_ - 1) cells a side over the
  // extent, coarsest first, their cells numbered on from one to the next:
  // cellStart_[c]..cellStart_[c+1] index cellEntries_, ascending. Each
  // element is in one grid only, the finest where it crosses few cells, so
  // that a long line costs as little as a short one.
  template <typename F>
  void ForEachCellOf(const DecodedElement& e, F&& visit) const;
  template <typename F>
  void ForEachCellNear(const DrawingBox& box, F&& visit) const;
  bool Meets(const DecodedElement& e, const DrawingBox& box) const;

  std::optional<DrawingBox> extent_;
  // The grid's move beside the windows (MoveTo) and its making again
  // (BuildIndex) one at a time; the making stops the move first.
  mutable std::mutex indexMoving_;
  mutable std::atomic<bool> stopIndexMove_{false};
  int levels_ = 0;
  double cellsPerUnitX_ = 0, cellsPerUnitY_ = 0;  ///< of the finest grid
  std::size_t indexed_ = 0;  ///< elements added later are tried one by one
  std::vector<std::uint32_t> levelEntries_;  ///< how many entries each grid holds
  SpillableVector<std::uint32_t> cellStart_;
  SpillableVector<std::uint32_t> cellEntries_;
};

}  // namespace dwg
