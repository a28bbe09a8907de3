/*
 * Writes a PADS file from kept elements in two passes over the same list, first the texts and then
 * everything else, because the two kinds belong to separate sections. Both passes share one
 * buffered loop, while the frame's lines go straight to the sink around them.
 */
#include "pads/pads_file_writer.h"

#include <algorithm>

#include "pads/pads_mapping.h"

namespace dwg {
namespace {

// The values are indexes into PadsKeywords, so reordering that table means changing them too.
enum Keyword { kFirstLine = 0, kEnd = 1, kSch = 2, kLines = 4, kText = 5, kKeywordLineEnd = 13 };

void WriteKeywordLine(Keyword keyword, ByteSink& sink) {
  sink.Write(PadsKeywords[keyword]);
  sink.Write(PadsKeywords[kKeywordLineEnd]);
}

// Formats the elements `appendOne` takes into a reused buffer, handed on
// whenever it is full.
template <typename AppendOne>
void Stream(const DecodedElements& elements, ByteSink& sink, AppendOne&& appendOne) {
  std::string buffer;
  // Ten elements reserve 640 bytes; from 1088 elements on, the cap of 69632 applies.
  buffer.reserve(std::min(kPadsWritePiece + 4096, elements.size() * 64));  // a short list needs no large buffer
  for (const DecodedElement& e : elements.Elements()) {
    appendOne(e, buffer);
    if (buffer.size() >= kPadsWritePiece) {
      sink.Write(buffer);
      buffer.clear();
    }
  }
  if (!buffer.empty()) sink.Write(buffer);
}

}  // namespace

void WritePadsFile(const DecodedElements& elements, ByteSink& sink) {
  const std::int32_t sheetSizeY = elements.Sheet().y;
  WritePadsFileStart(sink);
  Stream(elements, sink, [&](const DecodedElement& e, std::string& out) {
    if (e.kind == ElementKind::Text) {
      AppendTextItemText(TextItemOf(e, sheetSizeY), elements.Text(e), out);
    }
  });
  // The text pass has flushed its own buffer by now, so the heading cannot overtake any text.
  WritePadsLinesHeading(sink);
  Stream(elements, sink, [&](const DecodedElement& e, std::string& out) {
    if (e.kind != ElementKind::Text) AppendPieceText(PieceOf(e, sheetSizeY), out);
  });
  WritePadsFileEnd(sink);
}

void WritePadsFileStart(ByteSink& sink) {
  WriteKeywordLine(kFirstLine, sink);
  WriteKeywordLine(kSch, sink);
  WriteKeywordLine(kText, sink);
}

void WritePadsLinesHeading(ByteSink& sink) { WriteKeywordLine(kLines, sink); }

void WritePadsFileEnd(ByteSink& sink) { sink.Write(PadsKeywords[kEnd]); }

}  // namespace dwg
