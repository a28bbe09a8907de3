/*
 * Identifies files by device and inode and keeps them in a set behind a mutex, so that a hard link
 * to a held file matches too.
 */
#include "session/file_ledger.h"

#include <sys/stat.h>

namespace dwg {

std::optional<FileStamp> StampOf(const std::string& fileName) {
  struct stat status {};
  if (fileName.empty() || ::stat(fileName.c_str(), &status) != 0) return std::nullopt;
  return FileStamp{status.st_dev, status.st_ino};
}

void FileLedger::Add(const FileStamp& file) {
  const std::lock_guard<std::mutex> lock(mutex_);
  files_.insert(file);
}

void FileLedger::ProtectOnly(const FileStamp& file) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // The assignment drops every file held before.
  files_ = {file};
}

bool FileLedger::Holds(const FileStamp& file) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return files_.count(file) != 0;
}

}  // namespace dwg
