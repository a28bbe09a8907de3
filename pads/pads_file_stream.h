#pragma once

// A PADS file written while the drawing is scanned, for a converter that needs
// nothing else of the items: the text items go out as they come (*TEXT* is
// the first section), the line pieces wait in a spool on disk until the scan
// ends. The bytes are those WritePadsFile writes from kept items.

#include <cstdint>

#include "pads/line_piece_spool.h"
#include <string>

#include "scanner/byte_sink.h"
#include "scanner/scan_listener.h"

namespace dwg {

class PadsFileStream final : public ScanListener {
 public:
  // Writes the file's first lines into `sink` at once. Failures of the sink
  // are thrown from the call that writes.
  explicit PadsFileStream(ByteSink& sink);

  void SheetDecoded(const SheetSize& sheet) override;
  void LineDecoded(const LineRecord& record, std::int32_t recordIndex) override;
  void ComponentDecoded(const ComponentRecord& record, std::int32_t recordIndex) override;
  void TextDecoded(const TextRecord& record, std::int32_t recordIndex) override;

  // After the scan: the text items still buffered, the line items, the last line.
  void Finish();

 private:
  void WriteIfFull();

  ByteSink& sink_;
  std::string buffer_;  ///< formatted lines on their way to the sink
  LinePieceSpool pieces_;
  std::int32_t sheetSizeY_ = 0;
};

}  // namespace dwg
