/*
 * Plans every job before converting any drawing, so a bad plan stops the run early, while a
 * drawing that fails is reported, counted and passed over. All jobs share one session and run in
 * turn. Within a job the scan comes first, because the PADS file is written from the items it
 * leaves in the session and the picture is drawn while it runs. The exit code is 2 for a failed
 * plan or output folder, 1 when at least one drawing failed, and 0 otherwise.
 */
#include "app/converter_run.h"

#include <filesystem>

#include "app/drawing_session.h"
#include "app/file_save.h"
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
  // RunConverter makes a picture exactly when pngFile is set, so picture is not null here.
  if (!job.pngFile.empty()) picture->SavePng(job.pngFile);
}

void MakeOutputFolder(const std::string& folder) {
  std::error_code error;  // a loop of links, a name too long, no access: all end here
  std::filesystem::create_directories(folder, error);
  // The folder itself is tested, since create_directories also returns false for one that already
  // exists.
  if (!std::filesystem::is_directory(folder, error)) throw CommandError("Cannot create folder " + folder);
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

  DrawingSession session(*options.build);
  const bool batch = !options.outDir.empty();
  std::size_t failed = 0;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const ConversionJob& job = jobs[i];
    // Made afresh for each job and freed at the end of the turn, so at most one picture is held
    // however long the batch.
    std::unique_ptr<PictureOutput> picture = job.pngFile.empty() ? nullptr : pictures(*options.build);
    try {
      Convert(job, session, picture.get());
      if (batch) std::fprintf(messages, "[%zu/%zu] %s: converted\n", i + 1, jobs.size(), job.drawing.c_str());
    } catch (const std::exception& error) {
      ++failed;
      if (batch) std::fprintf(messages, "[%zu/%zu] %s: %s\n", i + 1, jobs.size(), job.drawing.c_str(), error.what());
      else std::fprintf(messages, "dwg2pads: %s\n", error.what());
    }
  }
  if (batch) {
    std::fprintf(messages, "dwg2pads: %zu of %zu drawings converted, %zu failed\n", jobs.size() - failed,
                 jobs.size(), failed);
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace dwg
