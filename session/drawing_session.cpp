#include "session/drawing_session.h"

#include "session/file_names.h"
#include "session/file_save.h"
#include "pads/pads_file_writer.h"
#include "report/report_json.h"
#include "scanner/command_error.h"

namespace dwg {

bool DrawingSession::Scan(const std::string& fileName, ScanListener* display, ByteSink* logDrain) {
  drawingName_ = fileName;
  ScanListeners listeners{&padsBuilder_, &reportBuilder_};
  if (display) listeners.Add(*display);
  log_.DrainInto(logDrain);
  bool found = false;
  try {
    found = ScanDrawingFile(fileName, build_.textAssembly, log_, listeners);
  } catch (...) {
    log_.StopDraining();  // the drain's file is being dropped with the error
    throw;
  }
  log_.DrainInto(nullptr);  // the rest of the log; a failing write throws here
  return found;
}

void DrawingSession::CheckNotTheDrawing(const std::string& fileName) const {
  if (!drawingName_.empty() && IsSameFile(fileName, drawingName_)) throw CannotCreateFile(fileName);
}

void SavePadsFile(const PadsItems& items, const std::string& fileName) {
  SaveFile(fileName, [&](ByteSink& sink) { WritePadsFile(items, sink); });
}

void SaveReport(const ConversionReport& report, const std::string& fileName) {
  SaveFile(fileName, [&](ByteSink& sink) { WriteReportJson(report, sink); });
}

void SaveRecordLog(const RecordLog& log, const std::string& fileName) {
  SaveFile(fileName, [&](ByteSink& sink) { WriteLines(log, sink); });
}

}  // namespace dwg
