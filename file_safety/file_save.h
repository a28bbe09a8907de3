#pragma once

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scanner/byte_sink.h"
#include "scanner/failure.h"

namespace dwg {

class FileLedger;

// What a save does with a symbolic link (or a device, a FIFO) at its name.
enum class SaveName {
  Follow,       ///< an output the user named: through the link, into the FIFO, as the shell would
  ProgramData,  ///< the program's own file (the index's): a link, FIFO or device there is replaced,
                ///< never written into or through; a folder there is refused
};

// Writing `name` failed; the windows show it without the name, dwg2pads
// with it (Message).
inline Failure StreamWriteError(const std::string& name, int systemError) {
  return {FailureKind::StreamWrite, name, systemError};
}
// The file is saved and in place, but its folder could not be put on the
// disk: a crash now could bring back the old file.
inline Failure CannotSyncFolder(const std::string& name, int systemError) {
  return {FailureKind::CannotSyncFolder, name, systemError};
}

// The folders of several saves, each put on the disk once (a drawing's
// outputs lie in one folder: one sync, not one a file). A save committed
// with it is in place, but on the disk only once Sync has returned; what is
// left to sync when it goes is synced then, failures unsaid (one is on its
// way already).
class FolderSyncs {
 public:
  FolderSyncs() = default;
  ~FolderSyncs();
  FolderSyncs(const FolderSyncs&) = delete;
  FolderSyncs& operator=(const FolderSyncs&) = delete;

  // Throws CannotSyncFolder, naming the first file saved in the folder.
  void Sync();
  // The folder `fileName` was saved in, to be synced (by the save itself).
  void Note(const std::string& folder, const std::string& fileName);

 private:
  struct Folder {
    std::string folder, firstFile;
  };
  std::vector<Folder> folders_;
};

// Saves a file without ever leaving it half written: the content goes to a
// temporary file beside the target (private to its owner until the end),
// which replaces the target only once every byte has been written, checked
// and synced, its folder too. The name is used as the bytes given; a save
// through a symbolic link replaces the file the link points to, where the
// system would follow that link for us (never a link another user planted in
// a shared sticky folder). A name that exists and is not a regular file (a
// device, a FIFO) is written directly and never replaced.
//
// Open the save, write its bytes into Sink() as they come, then Commit();
// a save that goes away uncommitted leaves the target as it was and no
// temporary file. With a ledger, a target that the ledger holds is refused
// just before it would be replaced, and what is written joins the ledger when
// the ledger keeps writes.
//
// Throws a Failure "Cannot create file <name>" when the name cannot be
// written (missing folder, read-only file, a folder, a name too long, a file
// the run must not replace), and "Stream write error" when writing fails, up
// to the very last byte; the previous file then stays exactly as it was.
class FileSave {
 public:
  explicit FileSave(const std::string& fileName, FileLedger* ledger = nullptr, SaveName name = SaveName::Follow);
  ~FileSave();
  FileSave(const FileSave&) = delete;
  FileSave& operator=(const FileSave&) = delete;

  ByteSink& Sink();
  // Puts what is written so far on the disk, where the caller has time to
  // spare before the commit (another output still being made); the commit
  // then has little left to sync. Nothing is replaced, nothing is thrown: a
  // failure is thrown by Commit. A save written where it stands (a pipe, a
  // device) is left alone, its reader to see nothing before the commit.
  void SyncAhead() noexcept;
  // With `folders`, the folder's sync is left to it.
  void Commit(FolderSyncs* folders = nullptr);

  class Target;  ///< where the bytes go: in place, or into a temporary file

 private:
  std::unique_ptr<Target> target_;
};

// Throws what FileSave would for `fileName` before it writes anything, but
// opens nothing: for a save written where it stands (a FIFO, whose reader
// may wait for another output first), checked before any other output of
// the same run is replaced.
void CheckCanSave(const std::string& fileName, FileLedger* ledger = nullptr);

// True when a save to `fileName` would write a temporary file that replaces
// the target only at the commit; false when it would be written where it
// stands (a device, a FIFO, a descriptor of this process such as
// /dev/stdout), where every byte shows at once. A name that cannot be saved
// to at all counts as replaced: the save itself says why it fails.
bool SaveReplacesTarget(const std::string& fileName);

// A whole save in one call: `writeContent` writes every byte into the sink.
void SaveFile(const std::string& fileName, const std::function<void(ByteSink&)>& writeContent,
              FileLedger* ledger = nullptr, SaveName name = SaveName::Follow);

}  // namespace dwg
