// dwg2pads: the headless converter. Runs the same scan as the windows and
// writes the PADS file, the record log and the picture, for batch work.

#include <cstdio>
#include <string>
#include <vector>

#include "app/converter_run.h"
#include "app/dwg2pads_options.h"
#include "app/png_picture.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const dwg::ParsedOptions parsed = dwg::ParseConverterOptions(args);
  if (parsed.showHelp) {
    std::fputs(dwg::ConverterUsage().c_str(), stdout);
    return 0;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "dwg2pads: %s\n%s", parsed.error.c_str(), dwg::ConverterUsage().c_str());
    return 2;
  }
  return dwg::RunConverter(parsed.options, dwg::MakePngPicture, stderr);
}
