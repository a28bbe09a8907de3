#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "scanner/drawing_file_reader.h"

namespace dwg {

// The file a name leads to now, links followed; nothing when there is none.
std::optional<FileStamp> StampOf(const std::string& fileName);

// The files a run must never replace: the drawings it reads and, where the
// run says so, every file it has already written. A save checks it just
// before its file takes the target's place, by device and inode, so that no
// second name of a file (a hard link, a bind mount, another spelling on a
// file system that ignores case) slips past. Shared by a batch's workers.
class FileLedger {
 public:
  // `keepsWrites`: what a save writes is protected from the saves after it.
  explicit FileLedger(bool keepsWrites) : keepsWrites_(keepsWrites) {}
  FileLedger(const FileLedger&) = delete;
  FileLedger& operator=(const FileLedger&) = delete;

  void Add(const FileStamp& file);
  // Protects `file` alone from now on (a window's newly opened drawing).
  void ProtectOnly(const FileStamp& file);
  bool Holds(const FileStamp& file) const;
  // True when `fileName` leads, now, to a file the ledger holds.
  bool HoldsFileNamed(const std::string& fileName) const;

  // Runs `replace` (a rename onto `target`) unless `target` is now a file the
  // ledger holds (then false, nothing done), and records `written` (the file that takes its place) where
  // the ledger keeps writes: one step for every worker of a batch, so that no
  // two of them ever both find a place free and both fill it. `byName`: a
  // link at `target` is what the rename replaces, not the file it leads to.
  [[nodiscard]] bool ReplaceUnlessHeld(const std::string& target, const std::function<void()>& replace,
                         const std::optional<FileStamp>& written, bool byName = false);
  // While one lives, what the saves made on this thread write is noted as
  // job `job`'s (a batch's drawing; 0 is none).
  class JobScope {
   public:
    explicit JobScope(std::size_t job);
    ~JobScope();
    JobScope(const JobScope&) = delete;
    JobScope& operator=(const JobScope&) = delete;

   private:
    std::size_t previous_;
  };
  // Lets what job `job` wrote be replaced again (never a drawing, nor what
  // another job wrote): for a drawing converted afresh after a failed
  // attempt, whose outputs are its own.
  void ForgetWritesOf(std::size_t job);

 private:
  bool HoldsFileNamedLocked(const std::string& fileName, bool byName = false) const;

  const bool keepsWrites_;
  mutable std::mutex mutex_;
  std::set<FileStamp> files_;   ///< added: the drawings
  std::map<FileStamp, std::size_t> writes_;  ///< what saves wrote, by job, where the ledger keeps writes
};

}  // namespace dwg
