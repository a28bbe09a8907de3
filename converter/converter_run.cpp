#include "converter/converter_run.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>

#include "session/drawing_session.h"
#include "session/file_save.h"
#include "report/report_summary.h"
#include "scanner/command_error.h"

namespace dwg {
namespace {

void Convert(const ConversionJob& job, DrawingSession& session, PictureOutput* picture) {
  // The record log goes straight into its file as the scan makes it; kept
  // whole it would be the largest thing in memory.
  const auto scan = [&](ByteSink& log) {
    if (!session.Scan(job.drawing, picture ? &picture->Listener() : nullptr, &log)) {
      throw CommandError("No such drawing file " + job.drawing);  // also drops the log's file
    }
  };
  if (job.logFile.empty()) {
    DiscardSink noLog;
    scan(noLog);
  } else {
    SaveFile(job.logFile, scan);
  }
  if (!job.padsFile.empty()) SavePadsFile(session.Items(), job.padsFile);
  if (picture) picture->Save();
  if (!job.reportFile.empty()) SaveReport(session.Report(), job.reportFile);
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
  std::vector<ConversionJob> jobs;
  try {
    jobs = PlanConversions(options);
    if (!options.outDir.empty()) MakeOutputFolder(options.outDir);
  } catch (const std::exception& error) {
    std::fprintf(messages, "dwg2pads: %s\n", error.what());
    return 2;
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
    const PictureRequest request{options.view, options.paper, job.pngFile, job.svgFile, job.pdfFile};
    std::string error;
    try {
      std::unique_ptr<PictureOutput> picture = request.Any() ? pictures(*options.build, request) : nullptr;
      Convert(job, session, picture.get());
    } catch (const std::exception& e) {
      error = e.what();
    }
    const std::lock_guard<std::mutex> lock(finishing);
    if (!error.empty()) {
      ++failed;
      if (batch) std::fprintf(messages, "[%zu/%zu] %s: %s\n", i + 1, jobs.size(), job.drawing.c_str(), error.c_str());
      else std::fprintf(messages, "dwg2pads: %s\n", error.c_str());
      return;
    }
    losses.Add(session.Report());
    if (session.Report().LostSomething()) ++lossy;
    if (batch) {
      std::fprintf(messages, "[%zu/%zu] %s: converted\n", i + 1, jobs.size(), job.drawing.c_str());
    } else if (options.strict && session.Report().LostSomething()) {
      LossTotals own;
      own.Add(session.Report());
      std::fprintf(messages, "dwg2pads: %s: %s\n", job.drawing.c_str(), LossSummary(own).c_str());
    }
  };

  // Every drawing is independent: each worker takes the next one with a
  // session of its own; every output is the same as one worker's.
  const std::size_t workers = std::min<std::size_t>(std::max<std::size_t>(WorkerCount(options.workers), 1), jobs.size());
  if (workers <= 1) {
    DrawingSession session(*options.build);
    for (std::size_t i = 0; i < jobs.size(); ++i) run(i, session);
  } else {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w) {
      threads.emplace_back([&] {
        DrawingSession session(*options.build);
        for (std::size_t i; (i = next++) < jobs.size();) run(i, session);
      });
    }
    for (std::thread& thread : threads) thread.join();
  }

  if (batch) {
    std::fprintf(messages, "dwg2pads: %zu of %zu drawings converted, %zu failed", jobs.size() - failed, jobs.size(),
                 failed);
    if (reporting) std::fprintf(messages, "; %s", LossSummary(losses).c_str());
    std::fputc('\n', messages);
  }
  if (failed != 0) return 1;
  return options.strict && lossy != 0 ? 3 : 0;
}

}  // namespace dwg
