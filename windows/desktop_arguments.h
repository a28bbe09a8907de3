#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dwg {

// The windowed programs' command line: [--help] [--version] [DRAWING].
struct DesktopArguments {
  bool showHelp = false;
  bool showVersion = false;
  std::optional<std::string> drawing;  ///< the bytes given, to open at start
  std::string error;                   ///< empty when the arguments make sense
};

// `args` without the program's name, and after Qt took its own (-platform ...).
DesktopArguments ParseDesktopArguments(const std::vector<std::string>& args);
std::string DesktopUsage(const std::string& programName);

}  // namespace dwg
