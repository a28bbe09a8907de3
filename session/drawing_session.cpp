#include "session/drawing_session.h"

#include "file_safety/file_save.h"
#include "file_safety/unnamed_file.h"
#include "pads/pads_file_writer.h"

namespace dwg {

void DrawingSession::Scan(const std::string& fileName, ScanListener* display, const ScanRoute& route) {
  fileLog_.reset();
  ScanListeners listeners;
  RecordLogIndex logIndex;
  NullSink nowhere;  // where a log read again from its file goes while it is made
  if (route.logFromFile) listeners.Add(logIndex);
  if (route.keepElements) listeners.Add(elements_);
  else elements_.ScanStarted(fileName);  // none of the last scan's
  listeners.Add(reportBuilder_);
  if (display) listeners.Add(*display);
  log_.CountOnly(route.logCountOnly);
  // Made, for its line count and its longest line, and let go of at once.
  log_.DrainInto(route.logFromFile ? &nowhere : route.logDrain);
  // The drain is the caller's file, gone with the caller's save: let go of
  // on every way out of here (an error, memory that runs out), so that
  // nothing of it reaches the next scan.
  struct DrainRelease {
    RecordLog& log;
    ~DrainRelease() { log.StopDraining(); }
  } release{log_};
  std::optional<FileStamp> opened;
  KeptDrawingFile kept;  // the file the scan reads, for its log's lines
  bool found = false;
  // The log's lines from here on come from the file the scan read; where
  // they cannot (no descriptor left to keep it open, a file past what the
  // index places), the log is made again and kept as text after all.
  const auto readLogFromFile = [&] {
    if (!route.logFromFile || !opened) return;
    if (kept.Descriptor() >= 0 && logIndex.Usable()) {
      fileLog_ = std::make_unique<RecordLogFile>(fileName, std::move(kept), std::move(logIndex), log_,
                                                 build_.textAssembly, &CopyToUnnamedFile);
      return;
    }
    ScanListener nobody;
    log_.DrainInto(nullptr);
    ScanDrawingFile(fileName, build_.textAssembly, log_, nobody);
  };
  try {
    found = ScanDrawingFile(fileName, build_.textAssembly, log_, listeners, &opened,
                            route.logFromFile ? &kept : nullptr);
  } catch (...) {
    log_.StopDraining();  // the drain's file is being dropped with the error
    if (opened) Opened(fileName, *opened);  // a read failed: what is on show came from it
    try {
      readLogFromFile();  // the lines before the failure
    } catch (...) {  // the scan's failure is the one told
    }
    throw;
  }
  log_.DrainInto(nullptr);  // the rest of the log; a failing write throws here
  if (opened) Opened(fileName, *opened);
  readLogFromFile();
  if (!found) throw Failure(FailureKind::NoSuchDrawing, fileName);
}

void DrawingSession::Opened(const std::string& fileName, const FileStamp& file) {
  drawingName_ = fileName;
  if (ledger_ == &ownLedger_) ownLedger_.ProtectOnly(file);
  else ledger_->Add(file);
}

void DrawingSession::CheckNotTheDrawing(const std::string& fileName) const {
  if (ledger_->HoldsFileNamed(fileName)) throw CannotCreateFile(fileName);
}

void DrawingSession::SavePadsFile(const std::string& fileName, const DecodedElements& elements) const {
  SaveFile(fileName, [&](ByteSink& sink) { WritePadsFile(elements, sink); }, ledger_);
}

void DrawingSession::SaveRecordLog(const std::string& fileName) const {
  SaveFile(fileName, [&](ByteSink& sink) { Lines().Write(sink); }, ledger_);
}

}  // namespace dwg
