#include "pads/pads_file_writer.h"

#include "pads/pads_file_stream.h"

namespace dwg {

void WritePadsFile(const DecodedElements& elements, ByteSink& sink) {
  PadsFileStream pads(sink);
  pads.SheetDecoded(elements.Sheet());
  // Texts, then lines: each pass reads the kept store, so no line waits in a
  // spool (nor, where no spool can be had, in memory).
  for (const DecodedElement& e : elements.Elements()) {
    if (e.kind == ElementKind::Text) pads.ElementDecoded(e, elements.Text(e));
  }
  pads.BeginLines();
  for (const DecodedElement& e : elements.Elements()) {
    if (e.kind != ElementKind::Text) pads.ElementDecoded(e, {});
  }
  pads.Finish();
}

}  // namespace dwg
