#pragma once

#include <memory>

#include "app/converter_run.h"

namespace dwg {

// The drawing window's picture, drawn off screen: the same plotter on a paint
// box of the build's size, saved as PNG through SaveFile. Needs the program's
// QGuiApplication.
std::unique_ptr<PictureOutput> MakePngPicture(const BuildSettings& build);

}  // namespace dwg
