#pragma once

#include "app/build_settings.h"

namespace dwg {

// Start-up of a windowed program: the application, the main window, then the
// hidden drawing window, and the message loop until the main window closes.
int RunDesktopProgram(int argc, char** argv, const BuildSettings& build);

}  // namespace dwg
