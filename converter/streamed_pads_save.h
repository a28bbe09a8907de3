#pragma once

#include <exception>
#include <optional>
#include <string>

#include "pads/pads_file_stream.h"
#include "scanner/scan_listener.h"
#include "file_safety/file_save.h"

namespace dwg {

// The PADS file of one conversion, written while the drawing is scanned and
// saved by Finish(). Its failures (a name that cannot be created, a full
// disk) wait for Finish(): the record log, written during the same scan, is
// saved or fails on its own account first, as when the PADS file was written
// after the scan. The save is opened once the drawing's header is read, so
// that a drawing that is not there or cannot be opened touches no output.
class StreamedPadsSave final : public ElementListener {
 public:
  StreamedPadsSave(std::string fileName, FileLedger* ledger) : fileName_(std::move(fileName)), ledger_(ledger) {}

  void SheetDecoded(const SheetSize& sheet) override;
  void ElementDecoded(const DecodedElement& element, std::string_view text) override;

  // Throws the failure to open the save (a name that cannot be saved to),
  // where there was one: for checking before another output is replaced.
  void ThrowIfNotOpened();
  // Once the scan has ended: writes the rest and puts the file on the disk,
  // not yet in its place (FileSave::SyncAhead). A failure is Finish's to throw.
  void SyncAhead() noexcept;
  // Throws the first failure; otherwise writes the rest and replaces the
  // file, its folder's sync left to `folders` where given.
  void Finish(FolderSyncs* folders = nullptr);

 private:
  // Runs one step of the save unless an earlier one failed; keeps its failure.
  template <typename Step>
  void Guarded(Step&& step);
  void Open();

  std::string fileName_;
  FileLedger* ledger_;
  std::optional<FileSave> save_;
  std::optional<PadsFileStream> stream_;
  std::optional<Failure> failure_;
  bool openFailed_ = false;
  bool written_ = false;  ///< the stream's last lines are in the save
  std::exception_ptr ahead_;  ///< what SyncAhead could not say
};

}  // namespace dwg
