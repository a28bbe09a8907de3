#pragma once

#include <string>

#include "file_safety/file_ledger.h"
#include "drawing/drawing_model.h"

namespace dwg {

// The drawing kept in the window as a KiCad schematic, saved through
// SaveFile: the same file dwg2pads --kicad writes for it.
void ExportKicadSchematic(const DrawingModel& model, const std::string& fileName, FileLedger& ledger);

// Whether a name asks for a KiCad schematic (ends in .kicad_sch, any case).
bool IsKicadSchematicName(const std::string& fileName);

}  // namespace dwg
