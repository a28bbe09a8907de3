#pragma once

// The PADS writer: a file written as its elements come, in file order, from
// a scan as it goes (through ElementsOfScan) or from a scan's kept elements
// (WritePadsFile). The text items go out as they come (*TEXT* is the first
// section); the line pieces of a scan wait in a spool on disk until the last
// element, so memory stays the same whatever the drawing's size. Kept
// elements are handed over twice instead, texts then lines (BeginLines),
// and need no spool.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "elements/element_listener.h"
#include "pads/line_piece_spool.h"
#include "scanner/byte_sink.h"

namespace dwg {

class PadsFileStream final : public ElementListener {
 public:
  // Writes the file's first lines into `sink` at once. Failures of the sink
  // are thrown from the call that writes.
  explicit PadsFileStream(ByteSink& sink);

  void SheetDecoded(const SheetSize& sheet) override;
  // A text item goes into the buffer; a line or an outline waits in the
  // spool, or after BeginLines goes into the buffer too.
  void ElementDecoded(const DecodedElement& element, std::string_view text) override;
  // The text items are over: the line items' heading, and from here each
  // line and outline handed over is written as it comes. No text may follow.
  void BeginLines();

  // After the last element: the text items still buffered, the line items
  // spooled, the last line.
  void Finish();

 private:
  void WriteIfFull();

  ByteSink& sink_;
  std::string buffer_;  ///< formatted lines on their way to the sink
  std::optional<LinePieceSpool> pieces_;  ///< made at the first line spooled
  bool linesBegun_ = false;
  std::int32_t sheetSizeY_ = 0;
};

}  // namespace dwg
