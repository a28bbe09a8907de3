/*
 * Runs a scan with the session's own builder listening first and an optional display after it,
 * while the record log drains into the caller's sink. The save functions write results out through
 * SaveFile.
 */
#include "app/drawing_session.h"

#include "app/file_save.h"
#include "pads/pads_file_writer.h"

namespace dwg {

bool DrawingSession::Scan(const std::string& fileName, ScanListener* display, ByteSink* logDrain) {
  ScanListeners listeners{&padsBuilder_};
  if (display) listeners.Add(*display);
  struct DrainScope {  // the drain gets the rest of the log, also after an error
    RecordLog& log;
    ~DrainScope() { log.DrainInto(nullptr); }
  };
  log_.DrainInto(logDrain);
  // Detaches the drain on return and on a throw alike, so the log keeps no pointer to a sink the
  // caller may destroy next.
  const DrainScope scope{log_};
  return ScanDrawingFile(fileName, build_.textAssembly, log_, listeners);
}

void SavePadsFile(const PadsItems& items, const std::string& fileName) {
  SaveFile(fileName, [&](ByteSink& sink) { WritePadsFile(items, sink); });
}

void SaveRecordLog(const RecordLog& log, const std::string& fileName) {
  SaveFile(fileName, [&](ByteSink& sink) { WriteLines(log, sink); });
}

}  // namespace dwg
