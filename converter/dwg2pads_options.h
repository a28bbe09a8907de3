#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "session/build_settings.h"

namespace dwg {

enum OutputKind : unsigned {
  kPadsOutput = 1,
  kLogOutput = 2,
  kPngOutput = 4,
  kReportOutput = 8,
  kSvgOutput = 16,
  kPdfOutput = 32,
  kKicadOutput = 64,
  kIndexOutput = 128,  ///< the archive's index: its catalogue (index.sqlite) and page (index.html)
};

// A picture's view: drawing units, y downwards, left < right, top < bottom.
struct PictureView {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct ConverterOptions {
  const BuildSettings* build = &TarnwickBuild();
  std::string padsFile;  ///< -o; beside the drawing when empty (one drawing)
  std::string logFile;   ///< --log
  std::string pngFile;   ///< --png
  std::string svgFile;     ///< --svg
  std::string pdfFile;     ///< --pdf
  bool paper = false;      ///< --paper: pictures black on white
  std::string reportFile;  ///< --report; "-" is standard output
  std::string kicadFile;   ///< --kicad
  bool strict = false;     ///< --strict: exit 3 when a drawing lost something
  unsigned workers = 1;    ///< -j: drawings converted at once; 0 is one per core
  std::optional<PictureView> view;  ///< --view: the part of the drawing pictures show
  int scale = 1;  ///< --scale: PNG pictures at this many pixels per pixel (1..8)
  std::string outDir;    ///< -d: batch mode
  bool relative = false;  ///< --relative: each drawing's outputs under OUTDIR at its path
  unsigned batchOutputs = kPadsOutput;  ///< --write, batch mode
  std::vector<std::string> drawings;  ///< those named, then those of --files-from
  std::vector<std::string> addCatalogues;  ///< --add-catalogue: other OUTDIRs' catalogues to add to OUTDIR's
};

struct ParsedOptions {
  ConverterOptions options;
  bool showHelp = false;
  bool showVersion = false;
  std::string error;  ///< empty when the arguments make sense
};

// The arguments after the program's name, as the bytes given; parsed by Qt's
// command-line parser with our messages and exit statuses.
ParsedOptions ParseConverterOptions(const std::vector<std::string>& args);
// True when the run draws pictures, and so needs Qt's painting.
bool NeedsPictures(const ConverterOptions& options);
std::string ConverterUsage();

// The files to write for one drawing; an empty name is not written.
struct ConversionJob {
  std::string drawing;
  std::string padsFile;
  std::string logFile;
  std::string pngFile;
  std::string svgFile;
  std::string pdfFile;
  std::string reportFile;
  std::string kicadFile;
  std::string indexEntryFile;  ///< the drawing's entry in the folder's index
  std::string folderInOutDir;  ///< --relative: that folder as a path inside OUTDIR ("a/b"); empty: OUTDIR
  std::string outputBase;      ///< -d: where its outputs go, without the extension (OUTDIR/a/b/S)
};

// Every kind of output, in one table from which the parser, the checks,
// the help (and the manual page made from it) and the index's links are
// made, and against which a test checks the README: its word in --write,
// its option for one drawing, its extension and file in the job (none for
// the index, which is OUTDIR's), its link's words in the index, and what it
// writes. In the index's order.
struct OutputKindRow {
  unsigned kind;
  const char* word;
  const char* option;
  const char* extension;
  std::string ConversionJob::*file;
  const char* what;
  const char* writes;
};
inline constexpr OutputKindRow kOutputKinds[] = {
    {kPadsOutput, "pads", "-o", ".txt", &ConversionJob::padsFile, "PADS", "the PADS ASCII schematic"},
    {kLogOutput, "log", "--log", ".log", &ConversionJob::logFile, "log", "the record log (CR LF line ends)"},
    {kPngOutput, "png", "--png", ".png", &ConversionJob::pngFile, "PNG", "the picture of the drawing window"},
    {kSvgOutput, "svg", "--svg", ".svg", &ConversionJob::svgFile, "SVG", "the picture as SVG"},
    {kPdfOutput, "pdf", "--pdf", ".pdf", &ConversionJob::pdfFile, "PDF", "the picture as a one-page PDF"},
    {kKicadOutput, "kicad", "--kicad", ".kicad_sch", &ConversionJob::kicadFile, "KiCad", "a KiCad schematic"},
    {kReportOutput, "report", "--report", ".json", &ConversionJob::reportFile, "report",
     "the conversion report (JSON)"},
    {kIndexOutput, "index", "", "", nullptr, "index",
     "OUTDIR/index.html and its catalogue OUTDIR/index.sqlite, of every drawing converted into OUTDIR"},
};
// The kinds' words as a list in words: "pads, log, ... and index" (`last`: "and").
std::string OutputKindWords(const char* last);

// The folder's index: its page and the page's data, made from its catalogue (batch mode).
inline constexpr const char* kIndexPage = "index.html";
inline constexpr const char* kIndexData = "index.data.js";
inline constexpr const char* kIndexTexts = "index.texts.js";
// A drawing's entry in the index: the name its outputs are known by in the
// catalogue, and the file beside them that versions before the catalogue wrote.
inline constexpr const char* kIndexEntryExtension = ".index.json";

// Every job of a run. Throws a Failure when two outputs would share a name
// or an output would replace one of the drawings: nothing is written then.
std::vector<ConversionJob> PlanConversions(const ConverterOptions& options);

}  // namespace dwg
