#include "app/drawing_session.h"

namespace dwg {

bool DrawingSession::Scan(const std::string& fileName, ScanListener* display) {
  ScanListeners listeners;
  if (display) listeners.Add(*display);
  return ScanDrawingFile(fileName, build_.textAssembly, log_, listeners);
}

}  // namespace dwg
