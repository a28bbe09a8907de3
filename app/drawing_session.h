#pragma once

#include <string>

#include "app/build_settings.h"
#include "scanner/byte_lines.h"
#include "scanner/drawing_scanner.h"

namespace dwg {

// The results of the last scan and the wiring that produces them: the one code
// path that the windows and the headless converter both run.
class DrawingSession {
 public:
  explicit DrawingSession(const BuildSettings& build) : build_(build) {}

  // Scans `fileName`; `display` (the window, the plot) hears every hand-over
  // after the session's own listeners. Same results and errors as ScanDrawingFile.
  bool Scan(const std::string& fileName, ScanListener* display = nullptr);

  const RecordLog& Log() const { return log_; }
  const BuildSettings& Build() const { return build_; }

 private:
  const BuildSettings& build_;
  RecordLog log_;
};

}  // namespace dwg
