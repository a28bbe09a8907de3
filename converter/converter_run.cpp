#include "converter/converter_run.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "converter/streamed_pads_save.h"
#include "converter/terminal_text.h"
#include "kicad/kicad_items.h"
#include "kicad/kicad_schematic.h"
#include "session/drawing_session.h"
#include "converter/named_save.h"
#include "session/file_save.h"
#include "report/report_summary.h"
#include "scanner/command_error.h"

namespace dwg {
namespace {

void Convert(const ConversionJob& job, DrawingSession& session, PictureOutput* picture) {
  ScanListeners display;
  if (picture) display.Add(picture->Listener());
  std::optional<KicadItemBuilder> kicad;
  if (!job.kicadFile.empty()) display.Add(kicad.emplace());
  // The PADS file and the record log go into their files as the scan makes
  // them; kept whole they would be the largest things in memory. A log
  // nobody asked for is not made at all: only its lines are counted, for
  // the report's references into it. A PADS file written where it stands (a
  // pipe, a device) is written after the scan, as a whole: its reader sees
  // the log first and nothing of a run that fails.
  const bool streamPads = !job.padsFile.empty() && SaveReplacesTarget(job.padsFile);
  std::optional<StreamedPadsSave> pads;
  if (streamPads) display.Add(pads.emplace(job.padsFile, &session.Ledger()));
  ScanRoute route{.logCountOnly = job.logFile.empty(), .keepPadsItems = !streamPads};
  if (job.logFile.empty()) {
    session.Scan(job.drawing, &display, route);
  } else {
    SaveNamed(job.logFile, [&] {
      SaveFile(job.logFile, [&](ByteSink& log) {
        route.logDrain = &log;
        session.Scan(job.drawing, &display, route);
      }, &session.Ledger());
    });
  }
  if (pads) SaveNamed(job.padsFile, [&] { pads->Finish(); });
  else if (!job.padsFile.empty()) SaveNamed(job.padsFile, [&] { session.SavePadsFile(job.padsFile); });
  if (picture) picture->Save();
  if (kicad) {
    SaveNamed(job.kicadFile, [&] {
      SaveFile(job.kicadFile, [&](ByteSink& sink) { WriteKicadSchematic(kicad->Items(), sink); }, &session.Ledger());
    });
    const KicadFileLosses lost = KicadLossesOf(kicad->Items());
    session.SetKicadLosses({.textsChanged = lost.textsChanged, .pageLimited = lost.pageLimited});
  }
  if (!job.reportFile.empty()) SaveNamed(job.reportFile, [&] { session.SaveReport(job.reportFile); });
}

void MakeOutputFolder(const std::string& folder) {
  std::error_code error;  // a loop of links, a name too long, no access: all end here
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) throw CommandError("Cannot create folder " + folder);
}

// -j: 0 is one worker per core.
std::size_t WorkerCount(unsigned asked) {
  if (asked != 0) return asked;
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

int RunConverter(const ConverterOptions& options, const PictureFactory& pictures, std::FILE* messages) {
  // One line on `messages`, control bytes of names shown escaped.
  const auto say = [messages](const std::string& line) { std::fputs((EscapedForTerminal(line) + "\n").c_str(), messages); };
  std::vector<ConversionJob> jobs;
  try {
    jobs = PlanConversions(options);
    if (!options.outDir.empty()) MakeOutputFolder(options.outDir);
  } catch (const std::exception& error) {
    say(std::string("dwg2pads: ") + error.what());
    return 2;
  }

  // Every drawing of the run, and every file it writes, is safe from every
  // other output of the run, whatever names lead to it.
  FileLedger ledger(true);
  for (const ConversionJob& job : jobs) {
    if (const std::optional<FileStamp> drawing = StampOf(job.drawing)) ledger.Add(*drawing);
  }

  const bool batch = !options.outDir.empty();
  const bool reporting = options.strict || (batch && (options.batchOutputs & kReportOutput));
  std::size_t failed = 0;
  std::size_t lossy = 0;
  LossTotals losses;
  std::mutex finishing;  // one drawing's lines and counts at a time

  // Converts job i with `session` and says how it went, as it finishes.
  const auto run = [&](std::size_t i, DrawingSession& session) {
    const ConversionJob& job = jobs[i];
    const PictureRequest request{options.view, options.paper, options.scale, job.pngFile, job.svgFile, job.pdfFile};
    std::string error;
    try {
      std::unique_ptr<PictureOutput> picture = request.Any() ? pictures(*options.build, request, ledger) : nullptr;
      Convert(job, session, picture.get());
    } catch (const std::exception& e) {
      error = e.what();
    }
    const std::lock_guard<std::mutex> lock(finishing);
    const std::string progress = "[" + std::to_string(i + 1) + "/" + std::to_string(jobs.size()) + "] " + job.drawing;
    if (!error.empty()) {
      ++failed;
      say(batch ? progress + ": " + error : "dwg2pads: " + error);
      return;
    }
    losses.Add(session.Report());
    const bool lost = session.Report().LostSomething();
    if (lost) ++lossy;
    LossTotals own;
    own.Add(session.Report());
    if (batch) {
      say(progress + ": converted" + (options.strict && lost ? "; " + LossSummary(own) : std::string()));
    } else if (options.strict && lost) {
      say("dwg2pads: " + job.drawing + ": " + LossSummary(own));
    }
  };

  // Every drawing is independent: each worker takes the next one with a
  // session of its own; every output is the same as one worker's. A worker
  // the system will not start (a thread or memory limit) is done without:
  // the batch runs on those that started, at least on this thread.
  const std::size_t workers = std::min<std::size_t>(std::max<std::size_t>(WorkerCount(options.workers), 1), jobs.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    DrawingSession session(*options.build, &ledger);
    for (std::size_t i; (i = next++) < jobs.size();) run(i, session);
  };
  std::vector<std::thread> threads;
  for (std::size_t w = 1; w < workers; ++w) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();

  if (batch) {
    const std::size_t converted = jobs.size() - failed;
    std::string summary = "dwg2pads: " + std::to_string(converted) + " of " + std::to_string(jobs.size()) +
                          " drawings converted, " + std::to_string(failed) + " failed";
    // What was lost is told of converted drawings only: none, nothing to tell.
    if (reporting && converted != 0) summary += "; " + LossSummary(losses);
    say(summary);
  }
  if (failed != 0) return 1;
  return options.strict && lossy != 0 ? 3 : 0;
}

}  // namespace dwg
