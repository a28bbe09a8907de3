/*
 * Recognises KiCad schematic names by their ending and writes a drawing's stored elements to such
 * a file through SaveFile, which supplies the sink.
 */
#include "windows/kicad_export.h"

#include <algorithm>

#include "kicad/kicad_schematic.h"
#include "file_safety/file_save.h"

namespace dwg {

bool IsKicadSchematicName(const std::string& fileName) {
  constexpr std::string_view kExtension = ".kicad_sch";
  // Without this, the subtraction below would wrap for a short name and substr would throw.
  if (fileName.size() < kExtension.size()) return false;
  std::string tail = fileName.substr(fileName.size() - kExtension.size());
  // ASCII letters only: a locale's own case rules must not change the answer.
  std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return tail == kExtension;
}

void ExportKicadSchematic(const DrawingModel& model, const std::string& fileName, FileLedger& ledger) {
  SaveFile(fileName, [&](ByteSink& sink) { WriteKicadSchematic(model.Store(), sink); }, &ledger);
}

}  // namespace dwg
