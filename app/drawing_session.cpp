#include "app/drawing_session.h"

#include "app/file_save.h"
#include "pads/pads_file_writer.h"

namespace dwg {

bool DrawingSession::Scan(const std::string& fileName, ScanListener* display) {
  ScanListeners listeners{&padsBuilder_};
  if (display) listeners.Add(*display);
  return ScanDrawingFile(fileName, build_.textAssembly, log_, listeners);
}

void SavePadsFile(const PadsItems& items, const std::string& fileName) {
  SaveFile(fileName, [&](ByteSink& sink) { WritePadsFile(items, sink); });
}

void SaveRecordLog(const RecordLog& log, const std::string& fileName) {
  SaveFile(fileName, [&](ByteSink& sink) { WriteLines(log, sink); });
}

}  // namespace dwg
