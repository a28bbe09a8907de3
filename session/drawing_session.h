#pragma once

#include <string>

#include "session/build_settings.h"
#include "pads/pads_item_builder.h"
#include "report/report_builder.h"
#include "scanner/byte_lines.h"
#include "scanner/drawing_scanner.h"

namespace dwg {

// The results of the last scan and the wiring that produces them: the one code
// path that the windows and the headless converter both run.
class DrawingSession {
 public:
  explicit DrawingSession(const BuildSettings& build) : build_(build), reportBuilder_(build.buildName) {}

  // Scans `fileName`. Each record goes to the PADS item builder first, then to
  // the report, then to `display` (the window's edit boxes, the plot). Same results and errors as
  // ScanDrawingFile. With `logDrain`, the record log goes there as it is made
  // and is not kept: a converter writing it to a file needs no copy of it.
  bool Scan(const std::string& fileName, ScanListener* display = nullptr, ByteSink* logDrain = nullptr);

  // The drawing of the last scan, as named; empty before the first.
  const std::string& DrawingName() const { return drawingName_; }
  // Throws "Cannot create file <fileName>" when a save to `fileName` would
  // replace the drawing this session read.
  void CheckNotTheDrawing(const std::string& fileName) const;

  const RecordLog& Log() const { return log_; }
  // Empty lists until the first scan.
  const PadsItems& Items() const { return padsBuilder_.Items(); }
  // What the last scan became and what the PADS file does not carry.
  const ConversionReport& Report() const { return reportBuilder_.Report(); }
  const BuildSettings& Build() const { return build_; }

 private:
  const BuildSettings& build_;
  std::string drawingName_;
  RecordLog log_;
  PadsItemBuilder padsBuilder_;
  ReportBuilder reportBuilder_;
};

// The two text outputs of a session, written through SaveFile.
void SavePadsFile(const PadsItems& items, const std::string& fileName);
void SaveRecordLog(const RecordLog& log, const std::string& fileName);
void SaveReport(const ConversionReport& report, const std::string& fileName);

}  // namespace dwg
