/*
 * Passes the parsed command line on as plain values; a bad argument comes back as text in error,
 * to be checked before options is used.
 */
#pragma once

#include <string>
#include <vector>

#include "app/build_settings.h"

namespace dwg {

struct ConverterOptions {
  const BuildSettings* build = &TarnwickBuild();
  std::string logFile;
  std::vector<std::string> drawings;
};

struct ParsedOptions {
  ConverterOptions options;
  bool showHelp = false;
  std::string error;  ///< empty when the arguments make sense
};

ParsedOptions ParseConverterOptions(const std::vector<std::string>& args);
std::string ConverterUsage();

}  // namespace dwg
