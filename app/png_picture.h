#pragma once

#include <memory>

#include "app/converter_run.h"

namespace dwg {

// The drawing window's picture, drawn off screen: the same plotter on a paint
// box of the build's size, saved as PNG through SaveFile.
std::unique_ptr<PictureOutput> MakePngPicture(const BuildSettings& build);

// Makes sure a QGuiApplication exists (offscreen unless a platform is chosen),
// as fonts and painting need one. For programs without windows.
void EnsureHeadlessGui();

}  // namespace dwg
