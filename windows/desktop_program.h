#pragma once

#include "session/build_settings.h"

namespace dwg {

// Start-up of a windowed program: the application, the main window, then the
// hidden drawing window, the drawing named on the command line if any, and
// the message loop until the main window closes. --help and --version answer
// without a display.
int RunDesktopProgram(int argc, char** argv, const BuildSettings& build);

}  // namespace dwg
