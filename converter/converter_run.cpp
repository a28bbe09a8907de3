#include "converter/converter_run.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <new>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "converter/archive_index.h"
#include "converter/catalogue.h"
#include "converter/index_text_spool.h"
#include "converter/old_entries.h"
#include "converter/picture_thread.h"
#include "converter/streamed_pads_save.h"
#include "converter/terminal_text.h"
#include "converter/worker_room.h"
#include "kicad/kicad_schematic.h"
#include "session/drawing_session.h"
#include "file_safety/file_save.h"
#include "report/report_json.h"
#include "report/report_summary.h"
#include "scanner/failure.h"
#include "plotting/fonts.h"

namespace dwg {
namespace {

// Where the drawing is, for a link to it from the index: its absolute path.
std::string SourceOf(const std::string& drawing) {
  std::error_code error;
  // Through its links: "link/.." is wherever the kernel takes it.
  const std::filesystem::path absolute = std::filesystem::weakly_canonical(std::filesystem::absolute(drawing), error);
  return error ? std::string() : absolute.string();
}

// What the folder's index says of a drawing just converted: its report's
// figures and its outputs (its texts are kept by an IndexTextSpool).
IndexEntry IndexEntryOf(const ConversionJob& job, DrawingSession& session, PictureOutput* picture,
                        const BuildSettings& build) {
  const ConversionReport& report = session.Report();
  IndexEntry entry;
  entry.drawing = job.drawing;
  entry.source = SourceOf(job.drawing);
  entry.folder = job.folderInOutDir;
  entry.sheetX = report.sheet.x;
  entry.sheetY = report.sheet.y;
  entry.lines = report.records.line;
  entry.outlines = report.records.component;
  entry.texts = report.records.text;
  entry.lost = report.LostSomething();
  if (entry.lost) {
    LossTotals own;
    own.Add(report);
    entry.losses = LossSummary(own);
  }
  if (picture) entry.picture = picture->ShownFile();
  entry.pictureWidth = build.paintBox.width;
  entry.pictureHeight = build.paintBox.height;
  // What this run wrote, and what an earlier run wrote for it that is still
  // there (a run with fewer --write outputs leaves the others as they were).
  for (const OutputKindRow& output : kOutputKinds) {
    if (!output.file) continue;  // the index is OUTDIR's
    const std::string& file = job.*output.file;
    if (!file.empty()) {
      entry.outputs.emplace_back(output.what, file);
      continue;
    }
    if (job.outputBase.empty()) continue;
    const std::string earlier = job.outputBase + output.extension;
    std::error_code error;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(earlier, error))) {
      entry.outputs.emplace_back(output.what, earlier);
    }
  }
  return entry;  // its texts: the spool's
}

// A drawing's rows in the catalogue: those of its outputs' place in OUTDIR.
std::string CatalogueKey(const ConversionJob& job) {
  return std::filesystem::path(job.folderInOutDir).append(std::filesystem::path(job.indexEntryFile).filename().string())
      .lexically_normal()
      .string();
}

void Convert(const ConversionJob& job, DrawingSession& session, PictureOutput* picture, PictureThread* drawer,
             const BuildSettings& build, Catalogue* catalogue) {
  ScanListeners display;
  // What reads elements (the pictures, the PADS file written as the scan
  // goes) hears each record once, as its element, before the listeners of
  // records.
  ElementListeners elements;
  ElementsOfScan elementsOfScan(elements);
  display.Add(elementsOfScan);
  // The pictures are drawn beside the scan where a core is free for them.
  struct LetGo {
    PictureThread* drawer;
    ~LetGo() {
      if (drawer) drawer->Abandon();  // nothing draws on pictures about to go
    }
  } letGo{picture ? drawer : nullptr};
  if (picture) elements.Add(letGo.drawer ? letGo.drawer->Feed(picture->Pictures()) : picture->Pictures());
  // The PADS file and the record log go into their files as the scan makes
  // them; kept whole they would be the largest things in memory. A log
  // nobody asked for is not made at all: only its lines are counted, for
  // the report's references into it. A PADS file written where it stands (a
  // pipe, a device) is written after the scan, as a whole: its reader sees
  // the log first and nothing of a run that fails.
  const bool streamPads = !job.padsFile.empty() && SaveReplacesTarget(job.padsFile);
  std::optional<StreamedPadsSave> pads;
  if (streamPads) elements.Add(pads.emplace(job.padsFile, &session.Ledger()));
  const bool kicad = !job.kicadFile.empty();
  // The PADS file written after the scan and the KiCad schematic are made
  // from the elements the session keeps.
  const bool indexed = !job.indexEntryFile.empty();
  // The index lists the drawing's texts: kept as the scan goes, on their own
  // (never the elements: a drawing's memory stays that of its outputs).
  std::optional<IndexTextSpool> texts;
  if (indexed && catalogue) display.Add(texts.emplace());
  ScanRoute route{.logCountOnly = job.logFile.empty(),
                  .keepElements = (!job.padsFile.empty() && !streamPads) || kicad};
  // Every output whose save waits for the scan is opened before it, as the
  // pictures' are: a name that cannot be saved to (too long, a folder, a
  // file the run must not replace) fails the drawing before anything of it
  // is replaced.
  const auto open = [&](const std::string& fileName, std::optional<FileSave>& save) {
    if (!fileName.empty()) save.emplace(fileName, &session.Ledger());
  };
  std::optional<FileSave> logSave, kicadSave, reportSave;
  // A PADS file written where it stands is opened after the scan (its reader
  // reads the log first), but refused, where it will be, before.
  if (!streamPads && !job.padsFile.empty()) CheckCanSave(job.padsFile, &session.Ledger());
  open(job.logFile, logSave);
  open(job.kicadFile, kicadSave);
  open(job.reportFile, reportSave);
  if (logSave) route.logDrain = &logSave->Sink();
  try {
    session.Scan(job.drawing, &display, route);
  } catch (...) {
    // Had the pictures failed first, the scan would have stopped there.
    if (letGo.drawer) letGo.drawer->Finish();
    throw;
  }
  if (letGo.drawer) {
    // While the pictures are still being drawn, the log and the PADS file
    // go onto the disk; they replace the old ones only once the pictures
    // are whole.
    if (logSave) logSave->SyncAhead();
    if (pads) pads->SyncAhead();
    letGo.drawer->Finish();  // every record drawn
  }
  if (pads) pads->ThrowIfNotOpened();  // before the log replaces anything
  // The outputs' folder (nearly always one) is synced once they are all in
  // place, before the drawing counts as converted.
  FolderSyncs folders;
  if (logSave) logSave->Commit(&folders);
  if (pads) pads->Finish(&folders);
  else if (!job.padsFile.empty()) session.SavePadsFile(job.padsFile);
  std::optional<IndexEntry> entry;
  if (indexed) entry.emplace(IndexEntryOf(job, session, picture, build));
  if (texts && picture) {  // the texts' places in the picture, before it ends
    texts->FillBoxes([&](std::int32_t x, std::int32_t y, std::int32_t height,
                         std::string_view bytes) -> std::optional<IndexTextBox> {
      const auto box = picture->TextBox(x, y, height, bytes);
      if (!box) return std::nullopt;
      return IndexTextBox{box->x, box->y, box->width, box->height};
    });
  }
  if (picture) picture->Save(folders);
  if (kicad) {
    WriteKicadSchematic(session.Elements(), kicadSave->Sink());
    kicadSave->Commit(&folders);
    const KicadFileLosses lost = KicadLossesOf(session.Elements());
    session.SetKicadLosses({.textsChanged = lost.textsChanged, .pageLimited = lost.pageLimited});
  }
  if (reportSave) {
    WriteReportJson(session.Report(), reportSave->Sink());
    reportSave->Commit(&folders);
  }
  folders.Sync();
  // Its rows last: a drawing is listed as converted once all its outputs are.
  if (entry && catalogue) {
    catalogue->Put(*entry, CatalogueKey(job), [&](const std::function<void(const IndexText&)>& each) {
      if (texts) texts->ForEach(each);
    });
  }
}

void MakeOutputFolder(const std::string& folder) {
  std::error_code error;  // a loop of links, a name too long, no access: all end here
  std::filesystem::create_directories(folder, error);
  if (!std::filesystem::is_directory(folder, error)) throw Failure(FailureKind::CannotCreateFolder, folder, error.value());
}

// --relative: the folders `inside` OUTDIR a drawing's outputs go to, made
// one by one. Each must be a folder (never a link: a link another user
// planted in a shared OUTDIR would take the outputs anywhere, as the
// kernel's link protection looks only at a path's last name) of ours or of
// OUTDIR's owner, so that no one else can swap one under us.
void MakeFolderInside(const std::string& outDir, const std::string& inside) {
  struct stat top {};
  if (::stat(outDir.c_str(), &top) != 0) throw Failure(FailureKind::CannotCreateFolder, outDir, errno);
  std::filesystem::path at = outDir;
  for (const std::filesystem::path& part : std::filesystem::path(inside)) {
    at /= part;
    struct stat status {};
    if (::lstat(at.c_str(), &status) != 0) {
      if (errno != ENOENT || (::mkdir(at.c_str(), 0777) != 0 && errno != EEXIST) || ::lstat(at.c_str(), &status) != 0) {
        throw Failure(FailureKind::CannotCreateFolder, at.string(), errno);
      }
    }
    if (!S_ISDIR(status.st_mode) || (status.st_uid != ::geteuid() && status.st_uid != top.st_uid)) {
      throw Failure(FailureKind::CannotCreateFolder, at.string());
    }
  }
}

}  // namespace

std::size_t UsableCores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return static_cast<std::size_t>(CPU_COUNT(&cores));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

namespace {

// One run of dwg2pads over its drawings, in the order it goes: the plan and
// the catalogue (Open), the workers fitted to the cores and the process's
// limits (FitWorkers), the drawings on the workers (RunWorkers), those that
// ran out of memory beside others tried again alone (RetryAlone), the
// folder's index (WriteIndex), and the summary and exit status (Summary).
class BatchRun {
 public:
  BatchRun(const ConverterOptions& options, const PictureFactory& pictures, std::FILE* messages)
      : options_(options), pictures_(pictures), messages_(messages), batch_(!options.outDir.empty()) {}

  int Run() {
    if (!Open()) return 2;
    Prepare();
    FitWorkers();
    RunWorkers();
    RetryAlone();
    bool indexFailed = false;
    std::size_t warnings = 0;
    WriteIndex(indexFailed, warnings);
    return Summary(indexFailed, warnings);
  }

 private:
  // One line on `messages`, control bytes of names shown escaped.
  void Say(const std::string& line) const { std::fputs((EscapedForTerminal(line) + "\n").c_str(), messages_); }

  // How job i's lines begin: "[i/n] DRAWING".
  std::string ProgressOf(std::size_t i) const {
    // Appended piece by piece: GCC 12 takes "[" + ... for an overlapping copy (-Wrestrict).
    std::string line = "[";
    line.append(std::to_string(i + 1)).append("/").append(std::to_string(jobs_.size())).append("] ");
    return line.append(jobs_[i].drawing);
  }
  void SayOutOfMemory(std::size_t i) const { std::fputs(outOfMemoryLines_[i].c_str(), messages_); }

  bool Open();
  void Prepare();
  bool ConvertJob(std::size_t i, DrawingSession& session, bool alone, PictureThread* drawer);
  bool Finished(std::size_t i, const DrawingSession& session, bool alone, bool outOfMemory, bool retryAlone,
                const std::string& error);
  void ListFailure(std::size_t i, const std::string& message) noexcept;
  void FitWorkers();
  void RunWorkers();
  void Warm() noexcept;
  std::unique_ptr<PictureThread> PictureThreadOfAWorker() noexcept;
  void Work(PictureThread* drawer) noexcept;
  void RetryAlone();
  void WriteIndex(bool& indexFailed, std::size_t& warnings);
  int Summary(bool indexFailed, std::size_t warnings) const;

  const ConverterOptions& options_;
  const PictureFactory& pictures_;
  std::FILE* messages_;
  const bool batch_;
  std::vector<ConversionJob> jobs_;
  // The archive's catalogue, opened before anything is converted: one that
  // cannot be (planted, not ours, of a later version) stops the run.
  std::optional<Catalogue> catalogue_;
  // Every drawing of the run, and every file it writes, is safe from every
  // other output of the run, whatever names lead to it.
  FileLedger ledger_{true};
  bool reporting_ = false;
  std::size_t failed_ = 0, lossy_ = 0;
  LossTotals losses_;
  std::mutex finishing_;  // one drawing's lines and counts at a time
  // Job i failed for want of memory, where there is none to spare for words:
  // its line, made while there was memory for it.
  std::vector<std::string> outOfMemoryLines_;
  // Drawings that ran out of memory beside other workers: tried again alone,
  // once every worker is done and their memory is free. Room for all of them
  // is made first, so that noting one never needs memory.
  std::vector<std::size_t> retry_;
  std::size_t cores_ = 1, workers_ = 1;
  bool drawsPictures_ = false;
  std::atomic<std::size_t> next_{0};
  // Every worker makes its faces of the plot fonts before any of them draws
  // (Warm).
  std::mutex warming_;
  std::condition_variable warmed_;
  std::size_t ready_ = 0, started_ = SIZE_MAX;
  std::unique_ptr<PictureThread> drawer_;  // this thread's, also for the drawings tried again alone
};

bool BatchRun::Open() {
  try {
    jobs_ = PlanConversions(options_);
    if (batch_) MakeOutputFolder(options_.outDir);
    if (batch_ && (options_.batchOutputs & kIndexOutput)) catalogue_.emplace(options_.outDir);
    // An index an earlier dwg2pads kept in entry files beside the outputs:
    // its drawings go into the new catalogue, so the page keeps them.
    if (catalogue_ && catalogue_->OwesEntryFiles()) {
      if (const std::size_t added = AddOldEntries(options_.outDir, *catalogue_)) {
        Say("dwg2pads: " + std::to_string(added) + (added == 1 ? " drawing" : " drawings") + " of " + options_.outDir +
            "'s earlier index added to its catalogue");
      }
      catalogue_->EntryFilesAdded();
    }
    // Other OUTDIRs' drawings (shards of a job array, merged), each
    // catalogue whole or not at all, before this run's own.
    for (const std::string& other : options_.addCatalogues) catalogue_->CheckOther(other);
    for (const std::string& other : options_.addCatalogues) {
      const std::size_t added = catalogue_->AddFrom(other);
      Say("dwg2pads: " + std::to_string(added) + (added == 1 ? " drawing" : " drawings") + " added from " + other);
    }
  } catch (const std::exception& error) {
    Say("dwg2pads: " + Message(error, FailureReader::Converter));
    return false;
  }
  return true;
}

void BatchRun::Prepare() {
  for (const ConversionJob& job : jobs_) {
    if (const std::optional<FileStamp> drawing = StampOf(job.drawing)) ledger_.Add(*drawing);
  }
  reporting_ = options_.strict || (batch_ && (options_.batchOutputs & kReportOutput));
  outOfMemoryLines_.reserve(jobs_.size());
  for (std::size_t i = 0; i < jobs_.size(); ++i) {
    const std::string progress = ProgressOf(i);
    outOfMemoryLines_.push_back(EscapedForTerminal(batch_ ? progress + ": Out of memory" : "dwg2pads: Out of memory") +
                                "\n");
  }
  retry_.reserve(jobs_.size());
}

// Converts job i with `session` and says how it went, as it finishes. Never
// throws: a failure, memory included, is that drawing's and the batch goes
// on. True when it ran out of memory and waits to be tried again alone.
bool BatchRun::ConvertJob(std::size_t i, DrawingSession& session, bool alone, PictureThread* drawer) {
  const ConversionJob& job = jobs_[i];
  std::string error;
  bool outOfMemory = false;
  bool retryAlone = false;  // a failure that other workers' holdings may have caused
  try {
    const FileLedger::JobScope writes(i + 1);  // what it writes is noted as its own
    if (!job.folderInOutDir.empty()) MakeFolderInside(options_.outDir, job.folderInOutDir);  // --relative
    const PictureRequest request{options_.view, options_.paper, options_.scale, job.pngFile, job.svgFile, job.pdfFile};
    std::unique_ptr<PictureOutput> picture = request.Any() ? pictures_(*options_.build, request, ledger_) : nullptr;
    Convert(job, session, picture.get(), drawer, *options_.build, catalogue_ ? &*catalogue_ : nullptr);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (const std::exception& e) {
    // A picture whose compressor had no memory to start, a file with no
    // descriptor left for it: beside other workers, what they hold; tried
    // again alone, then the failure it is.
    const auto* failure = dynamic_cast<const Failure*>(&e);
    const int why = failure ? failure->SystemError() : 0;
    if (!alone && ((failure && failure->Kind() == FailureKind::CannotEncodePicture && why == ENOMEM) ||
                   why == EMFILE || why == ENFILE)) {
      retryAlone = true;
    }
    try {
      if (!retryAlone) error = Message(e, FailureReader::Converter);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
  }
  return Finished(i, session, alone, outOfMemory, retryAlone, error);
}

// What job i's conversion came to: said, counted, listed; or noted to be
// tried again alone (true).
bool BatchRun::Finished(std::size_t i, const DrawingSession& session, bool alone, bool outOfMemory, bool retryAlone,
                        const std::string& error) {
  const ConversionJob& job = jobs_[i];
  const std::lock_guard<std::mutex> lock(finishing_);
  if ((outOfMemory || retryAlone) && !alone) {
    retry_.push_back(i);
    return true;
  }
  if (outOfMemory) {  // alone too: its line was made while there was memory
    ++failed_;
    SayOutOfMemory(i);
    ListFailure(i, "Out of memory");
    return false;
  }
  bool counted = false;
  try {
    const std::string progress = ProgressOf(i);
    if (!error.empty()) {
      ++failed_;
      counted = true;
      Say(batch_ ? progress + ": " + error : "dwg2pads: " + error);
      ListFailure(i, error);
      return false;
    }
    LossTotals own;
    own.Add(session.Report());
    const bool lost = session.Report().LostSomething();
    if (batch_) {
      Say(progress + ": converted" + (options_.strict && lost ? "; " + LossSummary(own) : std::string()));
    } else if (options_.strict && lost) {
      Say("dwg2pads: " + job.drawing + ": " + LossSummary(own));
    }
    losses_.Add(session.Report());
    if (lost) ++lossy_;
  } catch (const std::exception&) {
    // No memory even to say so: the drawing counts as failed, told in
    // words that need none.
    if (!counted) ++failed_;
    SayOutOfMemory(i);
  }
  return false;
}

// The catalogue lists a failure too, with its message, in place of what an
// earlier run said of the drawing. With finishing_ held.
void BatchRun::ListFailure(std::size_t i, const std::string& message) noexcept {
  const ConversionJob& job = jobs_[i];
  if (!catalogue_ || job.indexEntryFile.empty()) return;
  try {
    IndexEntry entry;
    entry.drawing = job.drawing;
    entry.source = SourceOf(job.drawing);
    entry.folder = job.folderInOutDir;
    entry.failure = message;
    catalogue_->Put(entry, CatalogueKey(job));
  } catch (const std::exception& catalogueError) {
    try {
      Say(ProgressOf(i) + ": " + Message(catalogueError, FailureReader::Converter));
    } catch (...) {
    }
  }
}

// Every drawing is independent: each worker takes the next one with a
// session of its own; every output is the same as one worker's. Workers
// past the cores would only share them, each with memory of its own; nor
// past what the process's limits hold: a drawing that still runs out (of
// memory, of descriptors) beside the others is tried again alone.
void BatchRun::FitWorkers() {
  cores_ = UsableCores();
  std::size_t workers = options_.workers == 0 ? cores_ : options_.workers;
  if (workers > cores_ && jobs_.size() > cores_) {
    Say("dwg2pads: -j " + std::to_string(workers) + ": " + std::to_string(cores_) + " workers, one per core");
    workers = cores_;
  }
  drawsPictures_ = NeedsPictures(options_);
  if (workers > 1 && jobs_.size() > 1) {
    const PaintBoxPlace& box = options_.build->paintBox;
    const std::size_t scale = static_cast<std::size_t>(std::max(options_.scale, 1));
    const WorkerRoom room = WorkersTheLimitsHold(
        drawsPictures_ ? std::size_t(std::max(box.width, 1)) * std::size_t(std::max(box.height, 1)) * 4 * scale * scale
                       : 0);
    const std::size_t asked = std::min(workers, jobs_.size());
    if (room.workers != 0 && room.workers < asked) {
      Say("dwg2pads: -j " + std::to_string(options_.workers == 0 ? cores_ : options_.workers) + ": " +
          std::to_string(room.workers) + (room.workers == 1 ? " worker" : " workers") + ", as many as " + room.limit +
          " leaves room for");
      workers = room.workers;
    }
  }
  workers_ = std::min<std::size_t>(std::max<std::size_t>(workers, 1), jobs_.size());
}

// Every worker makes its faces of the plot fonts before any of them draws,
// while memory is to spare: Qt makes each thread's faces on that thread and
// asks fontconfig for each, and fontconfig does not survive running out of
// memory. A face a worker cannot get fails its pictures when they ask for it.
void BatchRun::Warm() noexcept {
  if (drawsPictures_ && workers_ > 1) {
    try {
      WarmPlotFonts();
    } catch (...) {
    }
  }
  std::unique_lock<std::mutex> lock(warming_);
  ++ready_;
  warmed_.notify_all();
  warmed_.wait(lock, [&] { return ready_ >= started_; });
}

// A core no worker uses draws each worker's pictures beside its scans.
// Not PDF documents: their fonts are read back when the document ends,
// and a font belongs to the thread that made it. Each thread makes its
// faces of the plot fonts before its worker warms its own, so that every
// face is made before any drawing starts.
std::unique_ptr<PictureThread> BatchRun::PictureThreadOfAWorker() noexcept {
  const bool writesPdf = batch_ ? (options_.batchOutputs & kPdfOutput) != 0 : !options_.pdfFile.empty();
  std::unique_ptr<PictureThread> drawer;
  if (drawsPictures_ && !writesPdf && 2 * workers_ <= cores_) {
    try {
      drawer = std::make_unique<PictureThread>([] {
        try {
          WarmPlotFonts();
        } catch (...) {
          // a face that cannot be made fails the pictures that ask for it
        }
      });
    } catch (const std::exception&) {
      // no thread (or memory) to be had: the pictures are drawn during the scan
    }
  }
  return drawer;
}

void BatchRun::Work(PictureThread* drawer) noexcept {
  Warm();
  try {
    std::optional<DrawingSession> session(std::in_place, *options_.build, &ledger_);
    for (std::size_t i; (i = next_++) < jobs_.size();) {
      if (!ConvertJob(i, *session, false, drawer)) continue;
      // Memory ran out part-way: nothing of that scan is kept for the next.
      session.reset();
      session.emplace(*options_.build, &ledger_);
    }
  } catch (...) {
    // No memory for a session: the drawings go to the other workers, or
    // are done alone at the end.
  }
}

// A worker the system will not start (a thread or memory limit) is done
// without: the batch runs on those that started, at least on this thread.
void BatchRun::RunWorkers() {
  drawer_ = PictureThreadOfAWorker();
  std::vector<std::thread> threads;
  try {
    threads.reserve(workers_);
    for (std::size_t w = 1; w < workers_; ++w) threads.emplace_back([this] {
      const std::unique_ptr<PictureThread> own = PictureThreadOfAWorker();
      Work(own.get());
    });
  } catch (const std::exception&) {
    // fewer workers than asked
  }
  {
    const std::lock_guard<std::mutex> lock(warming_);
    started_ = threads.size() + 1;
  }
  warmed_.notify_all();
  Work(drawer_.get());
  for (std::thread& thread : threads) thread.join();
}

// What is left (a drawing that ran out of memory, or none took for want of
// a session), one at a time, with all the memory the workers had.
void BatchRun::RetryAlone() {
  for (std::size_t i = next_.load(); i < jobs_.size(); ++i) retry_.push_back(i);
  std::sort(retry_.begin(), retry_.end());
  std::optional<DrawingSession> session;
  for (const std::size_t i : retry_) {
    try {
      ledger_.ForgetWritesOf(i + 1);  // its first attempt's, now replaced
      session.reset();  // nothing of the last drawing kept while the next runs
      session.emplace(*options_.build, &ledger_);
    } catch (const std::exception&) {
      ++failed_;
      SayOutOfMemory(i);
      continue;
    }
    ConvertJob(i, *session, true, drawer_.get());
  }
}

// The folder's index, from its catalogue: this run's drawings and earlier ones'.
void BatchRun::WriteIndex(bool& indexFailed, std::size_t& warnings) {
  if (catalogue_) {
    try {
      catalogue_->Flush();  // every drawing's rows in, or the run fails saying how many are not
    } catch (const std::exception& error) {
      Say("dwg2pads: " + Message(error, FailureReader::Converter));
      indexFailed = true;
    }
  }
  if (!batch_ || !(options_.batchOutputs & kIndexOutput)) return;
  try {
    // The places read on as many threads as the workers had, four at most.
    const std::size_t readers = AddressSpaceLimited() ? 0 : std::min<std::size_t>(workers_, 4);
    const ArchiveIndexWritten index = WriteArchiveIndex(options_.outDir, *catalogue_, ledger_, kPlacesPartBytes, readers);
    if (index.dataBytes > kPageDataLoadable) {
      Say("dwg2pads: warning: " + (std::filesystem::path(options_.outDir) / kIndexData).string() + " holds " +
          std::to_string(index.dataBytes >> 20) + " MiB, more than a browser's page loads (about " +
          std::to_string(kPageDataLoadable >> 20) + " MiB): index.html may not open");
      ++warnings;
    }
  } catch (const std::exception& error) {
    Say("dwg2pads: " + Message(error, FailureReader::Converter));
    indexFailed = true;
  }
}

int BatchRun::Summary(bool indexFailed, std::size_t warnings) const {
  if (batch_ && !jobs_.empty()) {
    const std::size_t converted = jobs_.size() - failed_;
    std::string summary = "dwg2pads: " + std::to_string(converted) + " of " + std::to_string(jobs_.size()) +
                          " drawings converted, " + std::to_string(failed_) + " failed";
    // What was lost is told of converted drawings only: none, nothing to tell.
    if (reporting_ && converted != 0) summary += "; " + LossSummary(losses_);
    if (warnings != 0) summary += "; " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    Say(summary);
  }
  if (failed_ != 0 || indexFailed) return 1;
  return options_.strict && lossy_ != 0 ? 3 : 0;
}

}  // namespace

int RunConverter(const ConverterOptions& options, const PictureFactory& pictures, std::FILE* messages) {
  return BatchRun(options, pictures, messages).Run();
}

}  // namespace dwg
