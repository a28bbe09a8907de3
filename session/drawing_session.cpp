#include "session/drawing_session.h"

#include "file_safety/file_save.h"
#include "pads/pads_file_writer.h"

namespace dwg {

void DrawingSession::Scan(const std::string& fileName, ScanListener* display, const ScanRoute& route) {
  ScanListeners listeners;
  if (route.keepElements) listeners.Add(elements_);
  else elements_.ScanStarted(fileName);  // none of the last scan's
  listeners.Add(reportBuilder_);
  if (display) listeners.Add(*display);
  log_.CountOnly(route.logCountOnly);
  log_.DrainInto(route.logDrain);
  // The drain is the caller's file, gone with the caller's save: let go of
  // on every way out of here (an error, memory that runs out), so that
  // nothing of it reaches the next scan.
  struct DrainRelease {
    RecordLog& log;
    ~DrainRelease() { log.StopDraining(); }
  } release{log_};
  std::optional<FileStamp> opened;
  bool found = false;
  try {
    found = ScanDrawingFile(fileName, build_.textAssembly, log_, listeners, &opened);
  } catch (...) {
    log_.StopDraining();  // the drain's file is being dropped with the error
    if (opened) Opened(fileName, *opened);  // a read failed: what is on show came from it
    throw;
  }
  log_.DrainInto(nullptr);  // the rest of the log; a failing write throws here
  if (opened) Opened(fileName, *opened);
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
  SaveFile(fileName, [&](ByteSink& sink) { WriteLines(log_, sink); }, ledger_);
}

}  // namespace dwg
