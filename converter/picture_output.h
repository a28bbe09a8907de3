#pragma once

#include <memory>

#include "converter/converter_run.h"

namespace dwg {

// The drawing window's pictures of one drawing, drawn off screen while it is
// scanned, each on its own device (PNG, SVG, PDF) by the same plotter code,
// each written into its save as it is drawn and committed by Save(), never
// over a file `ledger` protects. Needs the program's QGuiApplication.
std::unique_ptr<PictureOutput> MakePictureOutput(const BuildSettings& build, const PictureRequest& request,
                                                 FileLedger& ledger);

}  // namespace dwg
