/*
 * Turns the command line into options and the options into a list of jobs with every output path
 * settled. Parsing stops at the first mistake and returns it as text, whereas planning throws
 * CommandError when two paths name the same file. Planning relies on the mode check at the end of
 * parsing: without an output folder there is exactly one drawing, and with one the single-file
 * names are empty.
 */
#include "app/dwg2pads_options.h"

#include <filesystem>
#include <map>

#include "app/file_names.h"
#include "scanner/command_error.h"

namespace dwg {
namespace {

namespace fs = std::filesystem;

// Compares the whole argument, so a joined form such as --log=x is not recognised.
bool IsValueOption(const std::string& arg) {
  return arg == "--build" || arg == "--log" || arg == "-o" || arg == "--png" || arg == "-d" ||
         arg == "--write";
}

// "pads,log,png" into output bits; 0 for an unknown word.
unsigned ParseOutputs(const std::string& list) {
  unsigned outputs = 0;
  std::size_t start = 0;
  // The test is <= so that an empty last word is still seen. For "pads,png" the words start at 0
  // and 5, and start then becomes 9, past the size of 8. For "pads," the second turn starts at 5,
  // equal to the size, finds an empty word and returns 0. A repeated word just sets its bit again.
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string word = list.substr(start, comma - start);
    if (word == "pads") outputs |= kPadsOutput;
    else if (word == "log") outputs |= kLogOutput;
    else if (word == "png") outputs |= kPngOutput;
    else return 0;
    start = comma + 1;
  }
  return outputs;
}

// Returns the first broken rule as a message, or an empty string when the options fit together.
// One drawing with -d is allowed; two without it are not.
std::string CheckModes(const ConverterOptions& o, bool sawWrite) {
  if (o.drawings.empty()) return "name a drawing";
  if (o.outDir.empty()) {
    if (o.drawings.size() != 1) return "name exactly one drawing, or use -d OUTDIR for several";
    if (sawWrite) return "--write goes with -d OUTDIR";
  } else if (!o.padsFile.empty() || !o.logFile.empty() || !o.pngFile.empty()) {
    return "-o, --log and --png name the files of one drawing; with -d use --write";
  }
  return {};
}

}  // namespace

std::string ConverterUsage() {
  return "usage: dwg2pads [--build quillon|tarnwick] [-o PADSFILE] [--log LOGFILE] [--png PNGFILE] DRAWING\n"
         "       dwg2pads [--build quillon|tarnwick] -d OUTDIR [--write pads,log,png] DRAWING...\n"
         "  --build NAME   the reader build (quillon: printable texts of at most 255 characters)\n"
         "                 or the converter build (tarnwick, the default: text bytes kept)\n"
         "  -o FILE        the PADS file (default: the drawing's name with the extension .txt)\n"
         "  --log FILE     also write the record log (CR LF line ends)\n"
         "  --png FILE     also write the picture of the drawing window\n"
         "  -d OUTDIR      convert several drawings into OUTDIR as <name>.txt, <name>.log, <name>.png\n"
         "  --write LIST   with -d: which of pads, log, png to write (default: pads)\n"
         "  --help         show this text\n";
}

ParsedOptions ParseConverterOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  ConverterOptions& o = parsed.options;
  bool onlyNames = false;
  // Kept apart from batchOutputs, because --write pads leaves the same value there as the default
  // and would go unnoticed without -d.
  bool sawWrite = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is taken as a drawing's name, and after "--" so is everything else, which lets a
    // name like -a.dwg through.
    if (onlyNames || arg.empty() || arg[0] != '-' || arg == "-") {
      o.drawings.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyNames = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      parsed.showHelp = true;
      return parsed;
    }
    // Tested before the value is looked for, so an unknown option at the end is called unknown,
    // not short of a value.
    if (!IsValueOption(arg)) {
      parsed.error = "unknown option '" + arg + "'";
      return parsed;
    }
    if (i + 1 >= args.size()) {
      parsed.error = "option '" + arg + "' needs a value";
      return parsed;
    }
    // Stepping i here keeps the value from being read again as a drawing. It is taken whatever it
    // looks like: "-o --log" names a PADS file "--log".
    const std::string& value = args[++i];
    if (value.empty()) {  // never a file name, never a default
      parsed.error = "option '" + arg + "' needs a value";
      return parsed;
    }
    if (arg == "--build") {
      // The pointer is null for an unknown name, and RunConverter dereferences it, so callers must
      // look at error before using the options.
      o.build = BuildByName(value);
      if (!o.build) parsed.error = "unknown build '" + value + "'";
    } else if (arg == "-o") {
      o.padsFile = value;
    } else if (arg == "--log") {
      o.logFile = value;
    } else if (arg == "--png") {
      o.pngFile = value;
    } else if (arg == "-d") {
      o.outDir = value;
    } else if (arg == "--write") {
      sawWrite = true;
      o.batchOutputs = ParseOutputs(value);
      if (o.batchOutputs == 0) parsed.error = "--write takes a list of pads, log and png";
    }
    if (!parsed.error.empty()) return parsed;
  }
  parsed.error = CheckModes(o, sawWrite);
  return parsed;
}

// With an output folder only the bits count, since CheckModes has refused --png there.
bool NeedsPictures(const ConverterOptions& o) {
  return o.outDir.empty() ? !o.pngFile.empty() : (o.batchOutputs & kPngOutput) != 0;
}

std::vector<ConversionJob> PlanConversions(const ConverterOptions& o) {
  std::vector<ConversionJob> jobs;
  for (const std::string& drawing : o.drawings) {
    ConversionJob job{.drawing = drawing, .padsFile = {}, .logFile = {}, .pngFile = {}};
    if (o.outDir.empty()) {
      // By default plans/a.dwg gives plans/a.txt. A drawing already named a.txt would give its own
      // name, which the claims below refuse.
      job.padsFile = o.padsFile.empty() ? fs::path(drawing).replace_extension(".txt").string() : o.padsFile;
      job.logFile = o.logFile;
      job.pngFile = o.pngFile;
    } else {
      // Only the last extension is dropped: in/a.b.dwg with -d out gives the base out/a.b. The
      // ending is then appended, not replaced, as replacing would turn out/a.b into out/a.txt and
      // lose the ".b".
      const fs::path base = fs::path(o.outDir) / fs::path(drawing).stem();
      const auto named = [&](unsigned kind, const char* extension) {
        return (o.batchOutputs & kind) ? fs::path(base).concat(extension).string() : std::string();
      };
      job.padsFile = named(kPadsOutput, ".txt");
      job.logFile = named(kLogOutput, ".log");
      job.pngFile = named(kPngOutput, ".png");
    }
    jobs.push_back(std::move(job));
  }

  // Every file a run touches, by identity: a drawing is only read, an output
  // written once. Anything else would overwrite data without a word.
  std::map<std::string, std::string> seen;  // identity -> how the user named it
  // An empty path is an output nobody asked for and claims nothing.
  const auto claim = [&](const std::string& path, const std::string& description) {
    if (path.empty()) return;
    const auto [it, inserted] = seen.emplace(FileIdentity(path), description);
    if (!inserted) {
      throw CommandError(it->second + " and " + description + " are the same file; nothing was written");
    }
  };
  // All drawings are claimed before the first output, so an output of one job cannot overwrite a
  // drawing that a later job reads. With -d out, x/a.dwg and y/a.dwg both plan out/a.txt, and the
  // second claim throws.
  for (const auto& job : jobs) claim(job.drawing, "drawing " + job.drawing);
  for (const auto& job : jobs) {
    for (const std::string* output : {&job.padsFile, &job.logFile, &job.pngFile}) {
      claim(*output, *output + " (from " + job.drawing + ")");
    }
  }
  return jobs;
}

}  // namespace dwg
