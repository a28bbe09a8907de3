/*
 * Turns the command line into ConverterOptions, and those into one ConversionJob per drawing.
 * ParseConverterOptions puts the arguments through Qt's parser, then reads outputs, drawings,
 * modes and picture settings in that order, since later steps test fields that earlier ones set;
 * the first error text ends it. PlanConversions then names every job's outputs and checks all the
 * names against each other before it returns a job. The first stage reports errors as strings,
 * where empty means none, and the second throws a Failure.
 */
#include "converter/dwg2pads_options.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include <QCommandLineParser>
#include <QStringList>
#include <sys/stat.h>
#include <charconv>
#include <filesystem>
#include <array>
#include <map>

#include "converter/drawing_list.h"
#include "session/command_line.h"
#include "file_safety/file_names.h"
#include "scanner/failure.h"

namespace dwg {
namespace {

namespace fs = std::filesystem;

// "pads,log,png" into output bits; 0 for an unknown word.
unsigned ParseOutputs(const std::string& list) {
  unsigned outputs = 0;
  std::size_t start = 0;
  // With <= a trailing comma leaves one more, empty word to look up: "pads," has size 5, start
  // becomes 5, and the empty word makes the whole list unknown. After the last word start is size
  // + 1, which ends the loop.
  while (start <= list.size()) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string word = list.substr(start, comma - start);
    const auto* found = std::find_if(std::begin(kOutputKinds), std::end(kOutputKinds),
                                     [&](const OutputKindRow& kind) { return word == kind.word; });
    if (found == std::end(kOutputKinds)) return 0;
    // Bits are joined by OR, so a word given twice counts once.
    outputs |= found->kind;
    start = comma + 1;
  }
  return outputs;
}

// A picture named as another kind of picture (--png v.jpg, --svg s.png)
// would be a file its name misdescribes: refused. A name of no known
// picture kind (v.pic, v) is the user's to choose.
std::string CheckPictureNames(const ConverterOptions& o) {
  // The keys are in lower case with their dot, as the extension is looked up below. An output that
  // was not asked for has an empty name and so no extension, finds no row and passes.
  static const std::map<std::string, std::string> kKinds = {
      {".png", "PNG"}, {".svg", "SVG"}, {".svgz", "SVG"}, {".pdf", "PDF"}, {".jpg", "JPEG"}, {".jpeg", "JPEG"},
      {".gif", "GIF"}, {".bmp", "BMP"}, {".tif", "TIFF"}, {".tiff", "TIFF"}, {".webp", "WebP"}, {".eps", "EPS"},
      {".ps", "PostScript"}};
  // The names are references into `o`, so this table must not outlive the call.
  const struct {
    const std::string& name;
    const char* option;
    const char* writes;
  } pictures[] = {{o.pngFile, "--png", "PNG"}, {o.svgFile, "--svg", "SVG"}, {o.pdfFile, "--pdf", "PDF"}};
  for (const auto& picture : pictures) {
    std::string extension = fs::path(picture.name).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto kind = kKinds.find(extension);
    // The kinds are compared, not the extensions: --svg V.PNG is lowered to .png, found as PNG,
    // and refused because PNG is not SVG.
    if (kind != kKinds.end() && kind->second != picture.writes) {
      return std::string(picture.option) + " writes " + picture.writes + ", but " + picture.name + " is named as " +
             kind->second;
    }
  }
  return {};
}

// Returns the first rule the options break, or "" if they fit together. `sawWrite` comes from the
// parser because batchOutputs also changes without --write and so cannot tell whether the user
// gave it. Needs the drawings of --files-from to be in already, as it counts them.
std::string CheckModes(const ConverterOptions& o, bool sawWrite) {
  if (!o.addCatalogues.empty() && o.outDir.empty()) return "--add-catalogue goes with -d OUTDIR";
  // A run may do nothing but add catalogues, so it needs no drawing then.
  if (o.drawings.empty() && o.addCatalogues.empty()) return "name a drawing";
  if (o.outDir.empty()) {
    // No drawing at all was refused above, so a count other than one means several here.
    if (o.drawings.size() != 1) return "name exactly one drawing, or use -d OUTDIR for several";
    if (sawWrite) return "--write goes with -d OUTDIR";
    if (o.relative) return "--relative goes with -d OUTDIR";
  } else if (!o.padsFile.empty() || !o.logFile.empty() || !o.pngFile.empty() || !o.reportFile.empty() ||
             !o.svgFile.empty() || !o.pdfFile.empty() || !o.kicadFile.empty()) {
    // The message predates --report; it is kept word for word, the usage that
    // follows it names --report too.
    return "-o, --log and --png name the files of one drawing; with -d use --write";
  }
  return {};
}

// Devices, pipes and sockets take every output as it comes and are never
// replaced: several outputs may go to one (/dev/null, /dev/stdout).
bool IsWrittenInPlace(const std::string& name) {
  // stat follows symbolic links, so a link to a device counts as the device. A name that does not
  // exist yet, or cannot be examined, gives false and is checked for clashes like an ordinary
  // file.
  struct stat status {};
  return !name.empty() && ::stat(name.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
         !S_ISDIR(status.st_mode);
}

}  // namespace

// Lists the words of kOutputKinds with `last` before the final one: three words a, b and c with
// "and" come out as "a, b and c".
std::string OutputKindWords(const char* last) {
  std::string words;
  const std::size_t count = std::size(kOutputKinds);
  for (std::size_t i = 0; i < count; ++i) {
    if (i) words += i + 1 == count ? std::string(" ") + last + " " : std::string(", ");
    words += kOutputKinds[i].word;
  }
  return words;
}

// The extensions and the words of --write are taken from kOutputKinds while the text is built, so
// a row added to that table shows up here by itself; the rest of the text is kept by hand.
std::string ConverterUsage() {
  return "usage: dwg2pads [--build quillon|tarnwick] [-o PADSFILE] [--log LOGFILE] [--png PNGFILE]\n"
         "                [--svg SVGFILE] [--pdf PDFFILE] [--paper] [--view X0,Y0,X1,Y1]\n"
         "                [--scale N] [--kicad SCHFILE] [--report REPORTFILE] [--strict] DRAWING\n"
         "       dwg2pads [--build quillon|tarnwick] -d OUTDIR [--write LIST]\n"
         "                [--paper] [--view X0,Y0,X1,Y1] [--scale N] [--strict]\n"
         "                [--files-from LIST [--null]] [--relative] [-j N] DRAWING...\n"
         "       dwg2pads -d OUTDIR --add-catalogue FILE... [DRAWING...]\n"
         "  --build NAME   the reader build (quillon: printable texts of at most 255 characters)\n"
         "                 or the converter build (tarnwick, the default: text bytes kept)\n"
         "  -o FILE        the PADS file (default: the drawing's name with the extension .txt)\n"
         "  --log FILE     also write the record log (CR LF line ends)\n"
         "  --png FILE     also write the picture of the drawing window\n"
         "  --svg FILE     also write the picture as SVG (lines as paths, texts as text)\n"
         "  --pdf FILE     also write the picture as a one-page PDF\n"
         "  --paper        pictures in paper colours: black on white, grey axes, no ring\n"
         "  --view X0,Y0,X1,Y1  the picture shows this part of the drawing (drawing units, y\n"
         "                 downwards, as the record log writes them), as the window would\n"
         "  --scale N      PNG pictures at N times the pixels (1 to 8), as a screen of pixel\n"
         "                 ratio N shows the window's picture (default 1)\n"
         "  --kicad FILE   also write a KiCad schematic (.kicad_sch) of the lines, outlines and texts\n"
         "  --report FILE  also write the conversion report as JSON (- for standard output)\n"
         "  --strict       exit with status 3 when a drawing lost something in the PADS file:\n"
         "                 other records, components' extra blocks, changed texts, a record cut\n"
         "                 short (points off the sheet are no loss); 1 and 2 win over 3\n"
         "  -d OUTDIR      convert several drawings into OUTDIR, each output as <name>.EXT:\n"
         "                 " + [] {
           std::string extensions;
           for (const OutputKindRow& output : kOutputKinds) {
             // Rows that name no file member of a job have no output file per drawing to list.
             if (!output.file) continue;
             extensions += (extensions.empty() ? "" : ", ") + std::string(output.extension);
           }
           return extensions;
         }() + "\n"
         "  --relative     with -d: each drawing's outputs go under OUTDIR at the drawing's path as\n"
         "                 given (a/b/S.DWG: OUTDIR/a/b/S.txt), so same-named sheets of a tree stay\n"
         "                 apart; a path with a .. in it is refused\n"
         "  -j N           with -d: convert N drawings at once (0: one per core; default 1)\n"
         "  --write LIST   with -d: the outputs to write, by commas (default: pads), of\n"
         "                 " + OutputKindWords("and") + "\n"
         "                 (index: OUTDIR/index.html, a page listing and searching every drawing\n"
         "                 converted into OUTDIR, and its catalogue OUTDIR/index.sqlite; a PNG is\n"
         "                 written for it if no picture is)\n"
         "  --files-from LIST  also convert the drawings LIST names, one per line (- reads them\n"
         "                 from standard input); names are bytes, never options\n"
         "  --null         with --files-from: the names are separated by NUL bytes (find -print0)\n"
         "  --add-catalogue FILE  with -d: add the drawings of another OUTDIR's index.sqlite (its\n"
         "                 outputs copied into OUTDIR as they lay there) to OUTDIR's catalogue and\n"
         "                 write the index; may be given more than once\n"
         "  --help         show this text\n"
         "  --version      show the version\n";
}

namespace {

// The options as Qt's parser knows them; the help text is our own.
struct OptionNames {
  // An option with a value name, the third argument, takes a value; one without is a switch that
  // is only set or not set. An option that takes a value must also be listed in the check for
  // empty values in ParseConverterOptions.
  QCommandLineOption build{QStringLiteral("build"), {}, QStringLiteral("NAME")};
  QCommandLineOption pads{QStringLiteral("o"), {}, QStringLiteral("FILE")};
  QCommandLineOption log{QStringLiteral("log"), {}, QStringLiteral("FILE")};
  QCommandLineOption png{QStringLiteral("png"), {}, QStringLiteral("FILE")};
  QCommandLineOption outDir{QStringLiteral("d"), {}, QStringLiteral("OUTDIR")};
  QCommandLineOption write{QStringLiteral("write"), {}, QStringLiteral("LIST")};
  QCommandLineOption report{QStringLiteral("report"), {}, QStringLiteral("FILE")};
  QCommandLineOption strict{QStringLiteral("strict"), {}};
  QCommandLineOption svg{QStringLiteral("svg"), {}, QStringLiteral("FILE")};
  QCommandLineOption pdf{QStringLiteral("pdf"), {}, QStringLiteral("FILE")};
  QCommandLineOption paper{QStringLiteral("paper"), {}};
  QCommandLineOption jobs{QStringLiteral("j"), {}, QStringLiteral("N")};
  QCommandLineOption view{QStringLiteral("view"), {}, QStringLiteral("X0,Y0,X1,Y1")};
  QCommandLineOption scale{QStringLiteral("scale"), {}, QStringLiteral("N")};
  QCommandLineOption kicad{QStringLiteral("kicad"), {}, QStringLiteral("FILE")};
  QCommandLineOption filesFrom{QStringLiteral("files-from"), {}, QStringLiteral("LIST")};
  QCommandLineOption null{QStringLiteral("null"), {}};
  QCommandLineOption relative{QStringLiteral("relative"), {}};
  QCommandLineOption addCatalogue{QStringLiteral("add-catalogue"), {}, QStringLiteral("FILE")};
  QCommandLineOption help{QStringList{QStringLiteral("help"), QStringLiteral("h")}, {}};
  QCommandLineOption version{QStringLiteral("version"), {}};
};

// "X0,Y0,X1,Y1": four integers, X0 < X1 and Y0 < Y1; nothing else.
std::optional<PictureView> ParseView(const std::string& text) {
  std::int32_t values[4];
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int i = 0; i < 4; ++i) {
    // Each number but the first must follow a comma. The end is tested first, so that `at` is
    // never read past the text.
    if (i > 0 && (at == end || *at++ != ',')) return std::nullopt;
    // from_chars skips no blanks and accepts no plus sign, so "0, 0,9,9" fails at the blank, while
    // "-5,0,5,10" is read in full. A number too large for 32 bits is an error as well, not cut to
    // fit.
    const auto [next, error] = std::from_chars(at, end, values[i]);
    if (error != std::errc() || next == at) return std::nullopt;
    at = next;
  }
  // Leftover text is refused, and so is a view without width or height: 10,0,10,5 fails because X0
  // equals X1.
  if (at != end || values[0] >= values[2] || values[1] >= values[3]) return std::nullopt;
  return PictureView{values[0], values[1], values[2], values[3]};
}

// The option as the user types it, by its first name: o gives -o and build gives --build.
std::string Spelling(const QCommandLineOption& option) {
  const std::string name = ArgumentBytes(option.names().constFirst());
  return (name.size() == 1 ? "-" : "--") + name;
}

}  // namespace

namespace {

// Each part of the options read into `o`; the error, or "".
std::string ReadOutputs(const QCommandLineParser& parser, const OptionNames& names, ConverterOptions& o) {
  // Without --build the field keeps the default it was made with.
  if (parser.isSet(names.build)) {
    const std::string build = ArgumentBytes(parser.value(names.build));
    o.build = BuildByName(build);
    if (!o.build) return "unknown build '" + build + "'";
  }
  if (parser.isSet(names.write)) {
    o.batchOutputs = ParseOutputs(ArgumentBytes(parser.value(names.write)));
    if (o.batchOutputs == 0) return "--write takes a list of " + OutputKindWords("and");
    // The index shows each drawing's picture: a PNG unless one is written.
    if ((o.batchOutputs & kIndexOutput) && !(o.batchOutputs & (kPngOutput | kSvgOutput))) o.batchOutputs |= kPngOutput;
  }
  // An option that was not given has an empty value, which the code after this takes as an output
  // not asked for. One given with an empty value never gets here: ParseConverterOptions has
  // refused it.
  o.padsFile = ArgumentBytes(parser.value(names.pads));
  o.logFile = ArgumentBytes(parser.value(names.log));
  o.pngFile = ArgumentBytes(parser.value(names.png));
  o.reportFile = ArgumentBytes(parser.value(names.report));
  o.svgFile = ArgumentBytes(parser.value(names.svg));
  o.pdfFile = ArgumentBytes(parser.value(names.pdf));
  o.kicadFile = ArgumentBytes(parser.value(names.kicad));
  if (std::string error = CheckPictureNames(o); !error.empty()) return error;
  o.paper = parser.isSet(names.paper);
  if (parser.isSet(names.jobs)) {
    const std::string value = ArgumentBytes(parser.value(names.jobs));
    unsigned workers = 0;
    const auto [end, failed] = std::from_chars(value.data(), value.data() + value.size(), workers);
    // The number must fill the whole value, so "4x" is refused. As the type is unsigned,
    // from_chars takes no minus sign either, and "-1" fails rather than wrapping to a huge count.
    if (failed != std::errc() || end != value.data() + value.size() || workers > 1024) {
      return "-j takes a number of workers (0: one per core)";
    }
    o.workers = workers;
  }
  o.strict = parser.isSet(names.strict);
  o.outDir = ArgumentBytes(parser.value(names.outDir));
  o.relative = parser.isSet(names.relative);
  // The option may be repeated; values() gives every occurrence in the order of the command line.
  for (const QString& file : parser.values(names.addCatalogue)) o.addCatalogues.push_back(ArgumentBytes(file));
  // Skipped when --write already names the index, since its PNG was settled above. Otherwise
  // --write svg with an added catalogue becomes svg and index, and --write pads becomes pads,
  // index and png. That OUTDIR is given at all is left to CheckModes.
  if (!o.addCatalogues.empty() && !(o.batchOutputs & kIndexOutput)) {
    // What is added is shown by the index: its pictures too.
    o.batchOutputs |= kIndexOutput;
    if (!(o.batchOutputs & (kPngOutput | kSvgOutput))) o.batchOutputs |= kPngOutput;
  }
  return {};
}

// The drawings named on the command line, then those of --files-from.
std::string ReadDrawings(const QCommandLineParser& parser, const OptionNames& names, ConverterOptions& o) {
  for (const QString& drawing : parser.positionalArguments()) o.drawings.push_back(ArgumentBytes(drawing));
  // Has to come before the return below, which would otherwise let a lone --null pass unnoticed.
  if (parser.isSet(names.null) && !parser.isSet(names.filesFrom)) return "--null goes with --files-from";
  if (!parser.isSet(names.filesFrom)) return {};
  // Names as the list holds them: never options, whatever they begin with.
  const std::string list = ArgumentBytes(parser.value(names.filesFrom));
  // A list that cannot be opened or read, or is too long, becomes an error text like a mistake on
  // the command line. Only Failure is caught: running out of memory goes on to main, which reports
  // it.
  try {
    for (std::string& name : ReadDrawingList(list, parser.isSet(names.null))) {
      // Happens when a list from find -print0 is read without --null: the names run together into
      // one that holds the NUL bytes. With --null they are separators and cannot be part of a
      // name.
      if (name.find('\0') != std::string::npos) {  // no file has such a name
        return "--files-from: a name in the list holds a NUL byte (--null reads lists of such names)";
      }
      o.drawings.push_back(std::move(name));
    }
  } catch (const Failure& failure) {
    return Message(failure, FailureReader::Converter);
  }
  return {};
}

// --paper, --view and --scale, each only with a picture that takes it.
std::string ReadPictureSettings(const QCommandLineParser& parser, const OptionNames& names, ConverterOptions& o) {
  // NeedsPictures looks at outDir, the file names and batchOutputs, so ReadOutputs must have run
  // before this.
  if (o.paper && !NeedsPictures(o)) return "--paper goes with a picture (--png, --svg, --pdf, or those in --write)";
  if (parser.isSet(names.view)) {
    o.view = ParseView(ArgumentBytes(parser.value(names.view)));
    if (!o.view) return "--view takes X0,Y0,X1,Y1: four integers with X0 < X1 and Y0 < Y1";
    if (!NeedsPictures(o)) return "--view goes with a picture (--png, --svg, --pdf, or those in --write)";
  }
  if (parser.isSet(names.scale)) {
    const std::string value = ArgumentBytes(parser.value(names.scale));
    int scale = 0;
    const auto [end, failed] = std::from_chars(value.data(), value.data() + value.size(), scale);
    // "2.5" is read as 2 and stops at the dot, short of the end, and so is refused, as are 0 and
    // 9.
    if (failed != std::errc() || end != value.data() + value.size() || scale < 1 || scale > 8) {
      return "--scale takes a whole number from 1 to 8";
    }
    // Which PNG counts depends on the mode: a file name for one drawing, an output bit with -d.
    // The PNG that ReadOutputs adds for the index counts too, so --write index --scale 2 is
    // accepted.
    const bool png = o.outDir.empty() ? !o.pngFile.empty() : (o.batchOutputs & kPngOutput) != 0;
    if (!png) return "--scale goes with a PNG picture (--png, or png in --write)";
    o.scale = scale;
  }
  return {};
}

}  // namespace

// Reads the arguments, without the program's name, and never plans or writes an output. The
// options may be half filled when `error` is set, so a caller has to look at showHelp, showVersion
// and error before using them.
ParsedOptions ParseConverterOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  ConverterOptions& o = parsed.options;
  const OptionNames names;
  QCommandLineParser parser;
  parser.addOptions({names.build, names.pads, names.log, names.png, names.outDir, names.write, names.report,
                     names.strict, names.view, names.scale, names.kicad, names.svg, names.pdf, names.paper, names.jobs, names.help,
                     names.version, names.filesFrom, names.null, names.relative, names.addCatalogue});
  parsed.error = ParseArguments(parser, args);
  if (!parsed.error.empty()) return parsed;
  // Help and version come before all checks of values and modes, so --help works without a drawing
  // and beside an otherwise incomplete command line.
  if (parser.isSet(names.help)) {
    parsed.showHelp = true;
    return parsed;
  }
  if (parser.isSet(names.version)) {
    parsed.showVersion = true;
    return parsed;
  }
  // The options that take a value. One left out of this list could be given empty, as by an unset
  // shell variable, and would then pass for an option not given.
  for (const QCommandLineOption* option :
       {&names.build, &names.pads, &names.log, &names.png, &names.outDir, &names.write, &names.report,
        &names.view, &names.scale, &names.kicad, &names.svg, &names.pdf, &names.jobs, &names.filesFrom,
        &names.addCatalogue}) {
    if (parser.isSet(*option) && parser.value(*option).isEmpty()) {  // never a file name, never a default
      parsed.error = "option '" + Spelling(*option) + "' needs a value";
      return parsed;
    }
  }
  // The order matters: CheckModes counts the drawings and looks at outDir, and ReadPictureSettings
  // needs the final batchOutputs. Each step runs only while there is no error, so the first one
  // found is the one reported.
  parsed.error = ReadOutputs(parser, names, o);
  if (parsed.error.empty()) parsed.error = ReadDrawings(parser, names, o);
  if (parsed.error.empty()) parsed.error = CheckModes(o, parser.isSet(names.write));
  if (parsed.error.empty()) parsed.error = ReadPictureSettings(parser, names, o);
  return parsed;
}

// The index alone is no picture here; it counts through the PNG or SVG bit that ReadOutputs makes
// sure goes with it. main also asks this, to start the GUI and look for fonts only where something
// will be drawn.
bool NeedsPictures(const ConverterOptions& o) {
  return o.outDir.empty() ? !o.pngFile.empty() || !o.svgFile.empty() || !o.pdfFile.empty()
                          : (o.batchOutputs & (kPngOutput | kSvgOutput | kPdfOutput)) != 0;
}

namespace {

// One drawing's job: its outputs named as the options say.
ConversionJob JobFor(const ConverterOptions& o, const std::string& drawing) {
  ConversionJob job{.drawing = drawing, .padsFile = {}, .logFile = {}, .pngFile = {}, .svgFile = {}, .pdfFile = {},
                    .reportFile = {}, .kicadFile = {}, .indexEntryFile = {}};
  if (o.outDir.empty()) {
    job.padsFile = o.padsFile.empty() ? fs::path(drawing).replace_extension(".txt").string() : o.padsFile;
    job.logFile = o.logFile;
    job.pngFile = o.pngFile;
    job.svgFile = o.svgFile;
    job.pdfFile = o.pdfFile;
    // Under this name the report passes through the same checks as other outputs: a pipe or
    // terminal is written in place, while standard output redirected to a regular file is claimed
    // like any file.
    job.reportFile = o.reportFile == "-" ? "/dev/stdout" : o.reportFile;
    job.kicadFile = o.kicadFile;
    return job;
  }
  // Its outputs are named after its file: a name ending in / has none.
  if (fs::path(drawing).filename().empty()) {
    throw Failure::Saying(FailureKind::BadRequest, drawing + " names a folder, not a drawing; nothing was written");
  }
  fs::path folder = o.outDir;
  if (o.relative) {
    // The drawing's folder as given, its root dropped: never above OUTDIR.
    const fs::path given = fs::path(drawing).parent_path();
    // Looked for in the path as given, because normalising would hide it: a/../b turns into b and
    // would quietly land in another folder than the one named.
    for (const fs::path& part : given) {
      if (part == "..") {
        throw Failure::Saying(FailureKind::BadRequest, "--relative: " + drawing +
                                                           " has .. in its path, which would leave OUTDIR; "
                                                           "nothing was written");
      }
    }
    // /x/./y becomes x/y. A drawing without a folder gives an empty path and ./S.DWG gives a lone
    // dot; both stay directly in OUTDIR and leave folderInOutDir unset.
    const fs::path inside = given.relative_path().lexically_normal();
    if (!inside.empty() && inside != ".") {
      folder /= inside;
      job.folderInOutDir = inside.string();
    }
  }
  // stem() drops only the last extension, so S.v2.DWG is based on S.v2.
  const fs::path base = folder / fs::path(drawing).stem();
  job.outputBase = base.string();
  const auto named = [&](unsigned kind, const char* extension) {
    // The extension is appended, not replaced: replace_extension would turn the base S.v2 into
    // S.txt, the name that belongs to a drawing S.DWG. An output not asked for gets an empty name.
    return (o.batchOutputs & kind) ? fs::path(base).concat(extension).string() : std::string();
  };
  for (const OutputKindRow& output : kOutputKinds) {
    // `file` points to a member of ConversionJob, so each row of the table says which field its
    // name goes into.
    if (output.file) job.*output.file = named(output.kind, output.extension);
  }
  job.indexEntryFile = named(kIndexOutput, kIndexEntryExtension);
  return job;
}

// Every file a run touches, by what the names lead to: a drawing is only
// read (a drawing named twice, as hard links in an archive often do, is
// read twice), an output written once and never over a drawing. Anything
// else would overwrite data without a word. What cannot be told yet (a new
// file's second name on a file system that ignores case) the saves refuse
// when they find it.
// Who claimed a file is kept as where to find its name, and put in words
// only for a clash: a list of a million drawings holds millions of names.
void CheckClaims(const ConverterOptions& o, const std::vector<ConversionJob>& jobs) {
  struct Claim {
    std::size_t job;
    int what;  ///< kDrawing, kIndex (the name in index), or which of the job's outputs
  };
  // Negative, so that they never equal a position in `outputs`, and what >= 0 means an output of a
  // job.
  constexpr int kDrawing = -1, kIndex = -2;
  // Claim::what is a position in this array. An output field added to ConversionJob must be added
  // here too, or its clashes go unseen.
  const std::array<std::string ConversionJob::*, 8> outputs = {
      &ConversionJob::padsFile,  &ConversionJob::logFile,   &ConversionJob::pngFile,   &ConversionJob::svgFile,
      &ConversionJob::pdfFile,   &ConversionJob::reportFile, &ConversionJob::kicadFile, &ConversionJob::indexEntryFile};
  const std::array<const char*, 2> indexFiles = {kIndexPage, kIndexData};
  const auto describe = [&](const Claim& claim) {
    if (claim.what == kDrawing) return "drawing " + jobs[claim.job].drawing;
    if (claim.what == kIndex) {
      const std::string path = (fs::path(o.outDir) / indexFiles[claim.job]).string();
      return path + " (the index)";
    }
    return jobs[claim.job].*outputs[static_cast<std::size_t>(claim.what)] + " (from " + jobs[claim.job].drawing + ")";
  };
  std::map<std::string, Claim> seen;  // identity -> who named it
  // A drawing's entry in the catalogue is no file: its name is the key its
  // rows go under, which no other drawing of the run may share. (Its
  // picture, at the same name in the same folder, is claimed as a file.)
  const auto keyOf = [&](const std::string& path, const Claim& by) {
    if (by.what == kIndex) return ProgramDataKey(path);
    // Compared as spelled, behind a word that sets it apart from the keys of files.
    if (outputs[static_cast<std::size_t>(by.what)] == &ConversionJob::indexEntryFile) return "catalogue " + path;
    return PlaceKey(path);
  };
  const auto claim = [&](const std::string& path, const Claim& by) {
    if (path.empty()) return;
    // emplace leaves an earlier entry as it is and returns it, so the message can name the first
    // claimant before the second.
    const auto [it, inserted] = seen.emplace(keyOf(path, by), by);
    if (!inserted) {
      // Two drawings of one name from different folders: the tree would keep them apart.
      const bool sameNameElsewhere = !o.relative && !o.outDir.empty() && by.what >= 0 && it->second.what >= 0 &&
                                     fs::path(jobs[by.job].drawing).parent_path() !=
                                         fs::path(jobs[it->second.job].drawing).parent_path();
      // With -d OUT, a/S.DWG and b/S.DWG both lead to OUT/S.txt, and the hint is added because
      // --relative would part them. S.DWG and S.dxf of one folder clash as well but get no hint,
      // since their folder is the same.
      throw Failure::Saying(FailureKind::BadRequest,
                             describe(it->second) + " and " + describe(by) + " are the same file; nothing was written" +
                                 (sameNameElsewhere ? " (--relative keeps each drawing's folder in OUTDIR)" : ""));
    }
  };
  // All drawings go in before any output, so an output is also checked against drawings named
  // after its own. A repeated drawing is ignored here because the result of emplace is not looked
  // at.
  for (std::size_t j = 0; j < jobs.size(); ++j) seen.emplace(PlaceKey(jobs[j].drawing), Claim{j, kDrawing});
  if (!o.outDir.empty() && (o.batchOutputs & kIndexOutput)) {
    // For the index, the claim's job number holds the position in indexFiles instead.
    for (std::size_t i = 0; i < indexFiles.size(); ++i) claim((fs::path(o.outDir) / indexFiles[i]).string(), {i, kIndex});
  }
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    for (std::size_t k = 0; k < outputs.size(); ++k) {
      const std::string& output = jobs[j].*outputs[k];
      if (!IsWrittenInPlace(output)) claim(output, {j, static_cast<int>(k)});
    }
  }
}

}  // namespace

// Returns the jobs in the order of the drawings. All are named before any is checked, since a
// clash may lie between the first and the last; a Failure from either step means that no job of
// the run is handed out.
std::vector<ConversionJob> PlanConversions(const ConverterOptions& o) {
  std::vector<ConversionJob> jobs;
  jobs.reserve(o.drawings.size());
  for (const std::string& drawing : o.drawings) jobs.push_back(JobFor(o, drawing));
  CheckClaims(o, jobs);
  return jobs;
}

}  // namespace dwg
