#pragma once

#include <memory>

#include "converter/converter_run.h"

namespace dwg {

// The drawing window's pictures of one drawing, drawn off screen while it is
// scanned, each on its own device (PNG, SVG, PDF) by the same plotter code,
// then saved through SaveFile. Needs the program's QGuiApplication.
std::unique_ptr<PictureOutput> MakePictureOutput(const BuildSettings& build, const PictureRequest& request);

}  // namespace dwg
