#include "pads/pads_file_writer.h"

namespace dwg {
namespace {

enum Keyword { kFirstLine = 0, kEnd = 1, kSch = 2, kLines = 4, kText = 5, kKeywordLineEnd = 13 };

void WriteKeywordLine(Keyword keyword, ByteSink& sink) {
  sink.Write(PadsKeywords[keyword]);
  sink.Write(PadsKeywords[kKeywordLineEnd]);
}

}  // namespace

void WritePadsFile(const PadsItems& items, ByteSink& sink) {
  WritePadsFileStart(sink);
  WriteLines(items.textItems, sink);
  WritePadsLinesHeading(sink);
  WriteLines(items.lineItems, sink);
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
