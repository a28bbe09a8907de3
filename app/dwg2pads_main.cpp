// dwg2pads: the headless converter. Runs the same scan as the windows and
// writes the record log, for batch work and scripts.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/drawing_session.h"
#include "app/dwg2pads_options.h"
#include "app/file_save.h"
#include "scanner/command_error.h"

namespace {

int Run(const dwg::ConverterOptions& options) {
  dwg::DrawingSession session(*options.build);
  const std::string& drawing = options.drawings.front();
  if (!session.Scan(drawing)) throw dwg::CommandError("No such drawing file " + drawing);
  if (!options.logFile.empty()) {
    dwg::SaveFile(options.logFile, [&](dwg::ByteSink& sink) { dwg::WriteLines(session.Log(), sink); });
  }
  return 0;
}

}  // namespace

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
  try {
    return Run(parsed.options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dwg2pads: %s\n", error.what());
    return 1;
  }
}
