#include "app/dwg2pads_options.h"

namespace dwg {
namespace {

bool IsValueOption(const std::string& arg) { return arg == "--build" || arg == "--log"; }

}  // namespace

std::string ConverterUsage() {
  return "usage: dwg2pads [--build quillon|tarnwick] --log LOGFILE DRAWING\n"
         "  --build NAME   text assembly of the reader (quillon) or converter (tarnwick) build;\n"
         "                 tarnwick by default\n"
         "  --log FILE     write the record log to FILE (CR LF line ends)\n"
         "  --help         show this text\n";
}

ParsedOptions ParseConverterOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  ConverterOptions& o = parsed.options;
  bool onlyNames = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (onlyNames || arg.empty() || arg[0] != '-' || arg == "-") {
      o.drawings.push_back(arg);
    } else if (arg == "--") {
      onlyNames = true;
    } else if (arg == "--help" || arg == "-h") {
      parsed.showHelp = true;
      return parsed;
    } else if (arg == "--build" && hasValue) {
      o.build = BuildByName(args[++i]);
      if (!o.build) {
        parsed.error = "unknown build '" + args[i] + "'";
        return parsed;
      }
    } else if (arg == "--log" && hasValue) {
      o.logFile = args[++i];
    } else {
      parsed.error = IsValueOption(arg) ? "option '" + arg + "' needs a value"
                                        : "unknown option '" + arg + "'";
      return parsed;
    }
  }
  if (o.drawings.size() != 1) parsed.error = "name exactly one drawing";
  else if (o.logFile.empty()) parsed.error = "nothing to write: give --log";
  return parsed;
}

}  // namespace dwg
