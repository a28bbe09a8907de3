/*
 * Formats decoded elements into one buffer that goes to the sink in pieces. Keywords bypass that
 * buffer, so text still held there has to be written out before a later keyword. SheetDecoded must
 * come before the elements, because y is flipped with the sheet height held when each one arrives.
 */
#include "pads/pads_file_stream.h"

#include <stdexcept>

#include "pads/pads_file_writer.h"
#include "pads/pads_mapping.h"

namespace dwg {
namespace {

// Values are indexes into PadsKeywords and must follow its order: 5 picks "*TEXT*".
enum Keyword { kFirstLine = 0, kEnd = 1, kSch = 2, kLines = 4, kText = 5, kKeywordLineEnd = 13 };

void WriteKeywordLine(Keyword keyword, ByteSink& sink) {
  sink.Write(PadsKeywords[keyword]);
  sink.Write(PadsKeywords[kKeywordLineEnd]);
}

}  // namespace

PadsFileStream::PadsFileStream(ByteSink& sink) : sink_(sink) {
  // The slack is for the item that crosses the threshold: at 65,535 bytes nothing is written until
  // another is appended.
  buffer_.reserve(kPadsWritePiece + 4096);
  WriteKeywordLine(kFirstLine, sink_);
  WriteKeywordLine(kSch, sink_);
  WriteKeywordLine(kText, sink_);
}

void PadsFileStream::ElementDecoded(const DecodedElement& element, std::string_view text) {
  if (element.kind == ElementKind::Text) {
    if (linesBegun_) throw std::logic_error("a PADS text item after the line items");
    AppendTextItemText(TextItemOf(element, sheetSizeY_), text, buffer_);
  } else if (linesBegun_) {
    AppendPieceText(PieceOf(element, sheetSizeY_), buffer_);
  } else {
    if (!pieces_) pieces_.emplace();
    pieces_->Add(PieceOf(element, sheetSizeY_));
    return;
  }
  WriteIfFull();
}

void PadsFileStream::BeginLines() {
  // Lets Finish call this again harmlessly.
  if (linesBegun_) return;
  sink_.Write(buffer_);
  buffer_.clear();
  WriteKeywordLine(kLines, sink_);
  linesBegun_ = true;
  if (!pieces_) return;
  pieces_->ReadBack([&](std::span<const LinePiece> batch) {
    for (const LinePiece& piece : batch) {
      AppendPieceText(piece, buffer_);
      // Checked per piece, so a large batch cannot pile up in the buffer.
      WriteIfFull();
    }
  });
  pieces_.reset();
}

void PadsFileStream::SheetDecoded(const SheetSize& sheet) { sheetSizeY_ = sheet.y; }

void PadsFileStream::WriteIfFull() {
  if (buffer_.size() < kPadsWritePiece) return;
  sink_.Write(buffer_);
  buffer_.clear();
}

void PadsFileStream::Finish() {
  BeginLines();  // the spooled pieces, if the lines had not begun
  sink_.Write(buffer_);
  buffer_.clear();
  sink_.Write(PadsKeywords[kEnd]);
}

}  // namespace dwg
