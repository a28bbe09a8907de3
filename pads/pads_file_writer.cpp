#include "pads/pads_file_writer.h"

#include "pads/pads_file_stream.h"

namespace dwg {

void WritePadsFile(const DecodedElements& elements, ByteSink& sink) {
  PadsFileStream pads(sink);
  pads.SheetDecoded(elements.Sheet());
  for (const DecodedElement& e : elements.Elements()) {
    pads.ElementDecoded(e, e.kind == ElementKind::Text ? elements.Text(e) : std::string_view());
  }
  pads.Finish();
}

}  // namespace dwg
