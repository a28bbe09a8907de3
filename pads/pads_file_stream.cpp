#include "pads/pads_file_stream.h"

#include "pads/pads_file_writer.h"
#include "pads/pads_mapping.h"

namespace dwg {
namespace {

enum Keyword { kFirstLine = 0, kEnd = 1, kSch = 2, kLines = 4, kText = 5, kKeywordLineEnd = 13 };

void WriteKeywordLine(Keyword keyword, ByteSink& sink) {
  sink.Write(PadsKeywords[keyword]);
  sink.Write(PadsKeywords[kKeywordLineEnd]);
}

}  // namespace

PadsFileStream::PadsFileStream(ByteSink& sink) : sink_(sink) {
  buffer_.reserve(kPadsWritePiece + 4096);
  WriteKeywordLine(kFirstLine, sink_);
  WriteKeywordLine(kSch, sink_);
  WriteKeywordLine(kText, sink_);
}

void PadsFileStream::ElementDecoded(const DecodedElement& element, std::string_view text) {
  if (element.kind != ElementKind::Text) {
    pieces_.Add(PieceOf(element, sheetSizeY_));
    return;
  }
  AppendTextItemText(TextItemOf(element, sheetSizeY_), text, buffer_);
  WriteIfFull();
}

void PadsFileStream::SheetDecoded(const SheetSize& sheet) { sheetSizeY_ = sheet.y; }

void PadsFileStream::WriteIfFull() {
  if (buffer_.size() < kPadsWritePiece) return;
  sink_.Write(buffer_);
  buffer_.clear();
}

void PadsFileStream::Finish() {
  sink_.Write(buffer_);
  buffer_.clear();
  WriteKeywordLine(kLines, sink_);
  pieces_.ReadBack([&](std::span<const LinePiece> batch) {
    for (const LinePiece& piece : batch) {
      AppendPieceText(piece, buffer_);
      WriteIfFull();
    }
  });
  sink_.Write(buffer_);
  buffer_.clear();
  sink_.Write(PadsKeywords[kEnd]);
}

}  // namespace dwg
