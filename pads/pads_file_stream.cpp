/*
 * Writes text items to the sink as they are decoded and holds line pieces back until Finish, which
 * puts them under their own heading. The sheet height must arrive before the items, since each one
 * is flipped with the height known at that moment.
 */
#include "pads/pads_file_stream.h"

#include "pads/pads_file_writer.h"
#include "pads/pads_mapping.h"

namespace dwg {

PadsFileStream::PadsFileStream(ByteSink& sink) : sink_(sink) {
  // The 4096 bytes above the threshold leave room for the item that crosses it.
  buffer_.reserve(kPadsWritePiece + 4096);
  WritePadsFileStart(sink_);
}

void PadsFileStream::SheetDecoded(const SheetSize& sheet) { sheetSizeY_ = sheet.y; }

void PadsFileStream::LineDecoded(const LineRecord& record, std::int32_t recordIndex) {
  pieces_.Add(PieceOf(ElementOf(record, recordIndex), sheetSizeY_));
}

void PadsFileStream::ComponentDecoded(const ComponentRecord& record, std::int32_t recordIndex) {
  pieces_.Add(PieceOf(ElementOf(record, recordIndex), sheetSizeY_));
}

void PadsFileStream::TextDecoded(const TextRecord& record, std::int32_t recordIndex) {
  AppendTextItemText(TextItemOf(ElementOf(record, recordIndex), sheetSizeY_), record.Text, buffer_);
  WriteIfFull();
}

void PadsFileStream::WriteIfFull() {
  if (buffer_.size() < kPadsWritePiece) return;
  sink_.Write(buffer_);
  buffer_.clear();
}

void PadsFileStream::Finish() {
  // Buffered text must go out before the heading, or it would land under *LINES*.
  sink_.Write(buffer_);
  buffer_.clear();
  WritePadsLinesHeading(sink_);
  pieces_.ReadBack([&](std::span<const LinePiece> batch) {
    for (const LinePiece& piece : batch) {
      AppendPieceText(piece, buffer_);
      WriteIfFull();
    }
  });
  sink_.Write(buffer_);
  buffer_.clear();
  WritePadsFileEnd(sink_);
}

}  // namespace dwg
