#pragma once

#include <memory>
#include <optional>
#include <string>

#include "session/build_settings.h"
#include "file_safety/file_ledger.h"
#include "elements/decoded_elements.h"
#include "report/report_builder.h"
#include "scanner/byte_lines.h"
#include "scanner/failure.h"
#include "scanner/drawing_scanner.h"
#include "scanner/log_lines.h"
#include "scanner/record_log_file.h"

namespace dwg {

// What a scan does with its outputs besides the report.
struct ScanRoute {
  ByteSink* logDrain = nullptr;  ///< the record log goes there as it is made and is not kept
  bool logCountOnly = false;     ///< nobody reads the log: its lines are only counted
  bool keepElements = true;      ///< false: the caller keeps them (a window's drawing) or needs none
  /// The log is not kept but read again from the drawing's file as its lines
  /// are asked for (Lines()): a window's, whose drawing may have millions of records.
  bool logFromFile = false;
};

// The results of the last scan and the wiring that produces them: the one code
// path that the windows and the headless converter both run.
class DrawingSession {
 public:
  // With `sharedLedger` (a batch), every drawing opened joins it; without, the
  // session's own ledger protects the drawing it last opened, and nothing else.
  explicit DrawingSession(const BuildSettings& build, FileLedger* sharedLedger = nullptr)
      : build_(build), reportBuilder_(build.buildName), ledger_(sharedLedger ? sharedLedger : &ownLedger_) {}

  // Scans `fileName`. Each record goes to the session's store of elements
  // first, then to the report, then to `display` (the window's edit boxes,
  // the plot). A converter keeps neither the log nor the elements where it
  // needs none (`route`): it writes them as they come, or only counts the
  // log's lines.
  //
  // Every failure is a Failure: NoSuchDrawing, touching nothing, when the
  // name names no file; otherwise the errors of ScanDrawingFile, with the
  // results of the scan so far kept. The drawing is recorded as the session's
  // (and protected from saves) only once it is open.
  void Scan(const std::string& fileName, ScanListener* display = nullptr, const ScanRoute& route = {});

  // The drawing last opened, as named; empty before the first.
  const std::string& DrawingName() const { return drawingName_; }
  // Throws "Cannot create file <fileName>" when a save to `fileName` would
  // replace a file that the ledger protects (the drawing on show).
  void CheckNotTheDrawing(const std::string& fileName) const;
  // What every save of this session's outputs must not replace.
  FileLedger& Ledger() const { return *ledger_; }

  // The log as the scan made it: kept, or only counted and drained where
  // it went elsewhere (ScanRoute).
  const RecordLog& Log() const { return log_; }
  // The log's lines, kept or read from the file (ScanRoute::logFromFile).
  const LogLines& Lines() const { return fileLog_ ? static_cast<const LogLines&>(*fileLog_) : keptLines_; }
  // What the session keeps of a large drawing (its log's index) handed to
  // `file` (see memory/spillable.h), for a session kept while another fills.
  void MoveTo(SpillFile& file) const {
    if (fileLog_) fileLog_->MoveTo(file);
  }
  // Empty until the first scan, and after a scan that kept none.
  const DecodedElements& Elements() const { return elements_.Elements(); }
  // What the last scan became and what the PADS file does not carry.
  const ConversionReport& Report() const { return reportBuilder_.Report(); }
  void SetKicadLosses(const KicadLosses& losses) { reportBuilder_.SetKicadLosses(losses); }
  const BuildSettings& Build() const { return build_; }

  // The session's text outputs, each through SaveFile with the session's
  // ledger: the PADS file of `elements` (the session's own, or those a
  // window kept), the record log.
  void SavePadsFile(const std::string& fileName, const DecodedElements& elements) const;
  void SavePadsFile(const std::string& fileName) const { SavePadsFile(fileName, Elements()); }
  void SaveRecordLog(const std::string& fileName) const;

 private:
  void Opened(const std::string& fileName, const FileStamp& file);

  const BuildSettings& build_;
  std::string drawingName_;
  RecordLog log_;
  KeptLogLines keptLines_{log_};
  std::unique_ptr<RecordLogFile> fileLog_;
  ElementCollector elements_;
  ReportBuilder reportBuilder_;
  mutable FileLedger ownLedger_{false};
  FileLedger* ledger_;
};

}  // namespace dwg
