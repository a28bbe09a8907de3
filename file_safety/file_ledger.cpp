/*
 * Keeps two collections of device-and-inode stamps, files added as protected and files that saves
 * wrote, and refuses a replacement whose target is in either. One mutex guards both, and
 * ReplaceUnlessHeld holds it across lookup, rename and record. A thread-local job number, set by
 * JobScope, tags each recorded write, so that ForgetWritesOf can release one job's writes while
 * added files stay protected.
 */
#include "file_safety/file_ledger.h"

#include <sys/stat.h>

#include <utility>

namespace dwg {
namespace {

// The job whose saves this thread makes (FileLedger::JobScope).
thread_local std::size_t currentJob = 0;

}  // namespace

std::optional<FileStamp> StampOf(const std::string& fileName) {
  struct stat status {};
  // Some file systems (FUSE ones among them) give every file inode 0: that
  // tells no file from another.
  if (fileName.empty() || ::stat(fileName.c_str(), &status) != 0 || status.st_ino == 0) return std::nullopt;
  return FileStamp{status.st_dev, status.st_ino};
}

void FileLedger::Add(const FileStamp& file) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // Inode 0 kept here would make Holds true for every inode-0 file of that device.
  if (file.inode != 0) files_.insert(file);
}

void FileLedger::ProtectOnly(const FileStamp& file) {
  const std::lock_guard<std::mutex> lock(mutex_);
  files_.clear();
  writes_.clear();
  if (file.inode != 0) files_.insert(file);
}

bool FileLedger::Holds(const FileStamp& file) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return files_.count(file) != 0 || writes_.count(file) != 0;
}

bool FileLedger::HoldsFileNamed(const std::string& fileName) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return HoldsFileNamedLocked(fileName);
}

// The caller already holds mutex_, which is not recursive: locking here again would deadlock.
bool FileLedger::HoldsFileNamedLocked(const std::string& fileName, bool byName) const {
  struct stat own {};
  if (byName && ::lstat(fileName.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) return false;  // a link is no file held
  const std::optional<FileStamp> file = StampOf(fileName);
  return file && (files_.count(*file) != 0 || writes_.count(*file) != 0);
}

bool FileLedger::ReplaceUnlessHeld(const std::string& target, const std::function<void()>& replace,
                                   const std::optional<FileStamp>& written, bool byName) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (HoldsFileNamedLocked(target, byName)) return false;
  // Runs under the lock, so it must not call back into this ledger; if it throws, no write is
  // recorded.
  replace();
  if (keepsWrites_ && written && written->inode != 0) writes_[*written] = currentJob;
  return true;
}

// Keeping the previous number lets scopes nest: job 3 opened inside job 2 gives back 2 when it
// ends.
FileLedger::JobScope::JobScope(std::size_t job) : previous_(std::exchange(currentJob, job)) {}

FileLedger::JobScope::~JobScope() { currentJob = previous_; }

void FileLedger::ForgetWritesOf(std::size_t job) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(writes_, [job](const auto& write) { return write.second == job; });
}

}  // namespace dwg
