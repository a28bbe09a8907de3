#pragma once

#include <memory>

#include "app/converter_run.h"

namespace dwg {

// The drawing window's picture, drawn off screen: the same plotter on a paint
// box of the build's size, saved as PNG through SaveFile. Needs the program's
// QGuiApplication.
// With a view, the picture shows that part of the drawing, as the window would.
std::unique_ptr<PictureOutput> MakePngPicture(const BuildSettings& build, const std::optional<PictureView>& view);

}  // namespace dwg
