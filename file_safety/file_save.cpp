#include "file_safety/file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "file_safety/file_ledger.h"
#include "file_safety/file_names.h"
#include "file_safety/signal_cleanup.h"

namespace dwg {
namespace {

// An open file descriptor, closed on every path. Close() is for the path
// that must know whether the last bytes arrived.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  void Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;  // no retry on EINTR: the descriptor is gone either way
  }

 private:
  int fd_;
};

// Gathers small writes into large ones and checks every one: a write that
// the system takes only in part, or refuses (a full disk, a file-size limit),
// is a Stream write error at once, never found out later.
class FdSink final : public ByteSink {
 public:
  // `fileName`: the save's, for its failures.
  FdSink(int fd, const std::string& fileName) : fd_(fd), fileName_(fileName) { buffer_.reserve(kBufferSize); }
  void Attach(int fd) { fd_ = fd; }

  void Write(std::string_view bytes) override {
    if (buffer_.size() + bytes.size() > kBufferSize) Flush();
    if (bytes.size() >= kBufferSize) {
      std::size_t done = 0;
      WriteAll(bytes, done);
    } else {
      buffer_.append(bytes);
    }
  }

  // A flush that fails keeps the bytes not yet written, and only those: a
  // later flush goes on where it stopped, never writing a byte twice.
  void Flush() {
    std::size_t done = 0;
    try {
      WriteAll(buffer_, done);
    } catch (...) {
      buffer_.erase(0, done);
      throw;
    }
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;

  // `done`: how many of the bytes are written, also when it throws.
  void WriteAll(std::string_view bytes, std::size_t& done) const {
    while (done < bytes.size()) {
      const ssize_t written = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) throw StreamWriteError(fileName_, written < 0 ? errno : 0);
      done += static_cast<std::size_t>(written);
    }
  }

  int fd_;
  std::string fileName_;
  std::string buffer_;
};

// True unless the system itself refuses to follow a link on the way to
// `fileName`: a link that another user planted in a shared sticky folder
// (fs.protected_symlinks), a loop, a folder we may not search. Nothing there
// yet, or a link to where the file will be, is fine.
bool SystemWouldFollow(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), O_PATH | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  return errno == ENOENT;
}

// A sysctl's number; `unknown` where it cannot be read (no /proc).
int KernelSetting(const char* path, int unknown) {
  std::FILE* file = std::fopen(path, "re");
  if (!file) return unknown;
  int value = unknown;
  if (std::fscanf(file, "%d", &value) != 1) value = unknown;
  std::fclose(file);
  return value;
}

// True where the kernel would refuse to open `file` (in `folder`) for
// writing with O_CREAT, as the shell's `>` does: a file of another user in a
// sticky folder that others may write (a shared /tmp), unless it is the
// folder owner's; for regular files and FIFOs only as fs.protected_regular
// and fs.protected_fifos say. Replacing such a file by a rename, or writing
// into such a FIFO, is not an open of it, so the rule is applied here: a
// file planted by another user is not ours to fill.
bool KernelProtects(const std::string& folder, const struct stat& file) {
  // Without /proc the settings are unknown: the world-writable folders'
  // rule (level 1), which every system that sets them has, still holds.
  int level = 1;
  if (S_ISREG(file.st_mode)) level = KernelSetting("/proc/sys/fs/protected_regular", 1);
  else if (S_ISFIFO(file.st_mode)) level = KernelSetting("/proc/sys/fs/protected_fifos", 1);
  if (level == 0) return false;
  struct stat shared {};
  if (::stat(folder.c_str(), &shared) != 0 || !(shared.st_mode & S_ISVTX)) return false;
  if (file.st_uid == shared.st_uid || file.st_uid == ::geteuid()) return false;
  const bool othersMayWrite = shared.st_mode & S_IWOTH;
  const bool groupMayWrite = shared.st_mode & S_IWGRP;
  return othersMayWrite || (groupMayWrite && level >= 2 && (S_ISREG(file.st_mode) || S_ISFIFO(file.st_mode)));
}

std::string FolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder.push_back('.');  // the current folder
  return folder;
}

// The rename is on the disk only once its folder is: a crash just after
// the save must not bring back the old file. A folder that cannot be synced
// at all (some file systems) has nothing to sync. The file has been
// replaced by now, so a failure says that, not that writing failed. The
// error, or 0.
int SyncFolder(const std::string& name) {
  const UniqueFd folder(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0 && ::fsync(folder.get()) != 0 && errno != EINVAL && errno != EROFS) return errno;
  return 0;
}

}  // namespace

FolderSyncs::~FolderSyncs() {
  for (const Folder& f : folders_) SyncFolder(f.folder);
}

void FolderSyncs::Note(const std::string& folder, const std::string& fileName) {
  for (const Folder& f : folders_) {
    if (f.folder == folder) return;
  }
  folders_.push_back({folder, fileName});
}

void FolderSyncs::Sync() {
  while (!folders_.empty()) {
    const Folder f = std::move(folders_.front());
    folders_.erase(folders_.begin());
    if (const int error = SyncFolder(f.folder); error != 0) throw CannotSyncFolder(f.firstFile, error);
  }
}

class FileSave::Target {
 public:
  virtual ~Target() = default;
  virtual ByteSink& Sink() = 0;
  virtual void SyncAhead() noexcept {}
  virtual void Commit(FolderSyncs* folders) = 0;
};

namespace {

// A device, a FIFO, or a descriptor of this process: written where it
// stands, never replaced.
class DirectTarget final : public FileSave::Target {
 public:
  DirectTarget(int fd, bool owned, const std::string& fileName)
      : owned_(owned ? fd : -1), fileName_(fileName), sink_(fd, fileName) {}
  ByteSink& Sink() override { return sink_; }
  void Commit(FolderSyncs*) override {
    sink_.Flush();
    if (owned_.get() >= 0 && !owned_.Close()) throw StreamWriteError(fileName_, errno);
  }

 private:
  UniqueFd owned_;
  std::string fileName_;
  FdSink sink_;
};

// A new file in the target's folder, removed again unless it has replaced
// the target. Where the file system allows, it has no name until the commit,
// so that a run killed part-way leaves nothing behind; otherwise it has a
// name that a signal ending the run removes. In place of a file it is
// private (0600) until the commit gives it that file's mode; a new file gets
// its mode as any new file does (umask, the folder's default ACL), as the
// bytes it is being written with are for the same readers.
class ReplacingTarget final : public FileSave::Target {
 public:
  // Throws "Cannot create file <fileName>" when the folder takes no new file.
  ReplacingTarget(const std::string& target, const std::string& fileName, const struct stat* previous,
                  FileLedger* ledger, bool byName)
      : target_(target),
        fileName_(fileName),
        folder_(FolderOf(target)),
        ledger_(ledger),
        byName_(byName) {
    if (previous) previous_ = *previous;
    const mode_t mode = previous ? 0600 : 0666;
    // An unnamed file is named at the commit through /proc: without it (a
    // container, a chroot) the file has a name from the start.
    if (::access("/proc/self/fd", X_OK) == 0) {
      fd_.Reset(::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
    }
    if (fd_.get() < 0) fd_.Reset(CreateNamed(O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd_.get() < 0) throw CannotCreateFile(fileName, errno);
    sink_.Attach(fd_.get());
  }
  ~ReplacingTarget() override {
    if (!path_.empty() && !committed_) SettleTemporary(path_, [this] { ::unlink(path_.c_str()); });
  }

  ByteSink& Sink() override { return sink_; }

  // What is written so far, on the disk before the commit. A failure is the
  // commit's to say: the kernel reports a failed write-back to one sync
  // only, so it is kept for the commit rather than lost.
  void SyncAhead() noexcept override {
    if (aheadError_ != 0) return;
    try {
      sink_.Flush();
    } catch (...) {
      return;  // the bytes not written stay for the commit, which meets the failure again
    }
    while (::fdatasync(fd_.get()) != 0) {
      if (errno == EINTR) continue;
      aheadError_ = errno;
      break;
    }
  }

  // Makes the written bytes the target's: on the disk first, then in its place.
  void Commit(FolderSyncs* folders) override {
    if (aheadError_ != 0) throw StreamWriteError(fileName_, aheadError_);
    sink_.Flush();
    const int fd = fd_.get();
    if (previous_) {  // a replaced file keeps its owner where allowed, its group where allowed, its mode
      if (::fchown(fd, previous_->st_uid, previous_->st_gid) != 0) {
        [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), previous_->st_gid);
      }
      // After chown, which may clear bits. Where the mode cannot be set (some
      // file systems have none of their own), the file must still end with
      // the mode it had, or the save would quietly change who may read it.
      const mode_t mode = previous_->st_mode & 07777;
      struct stat now {};
      if (::fchmod(fd, mode) != 0 && (::fstat(fd, &now) != 0 || (now.st_mode & 07777) != mode)) {
        throw CannotCreateFile(fileName_);
      }
    }
    if (::fdatasync(fd) != 0) throw StreamWriteError(fileName_, errno);
    struct stat status {};
    const std::optional<FileStamp> written =
        ::fstat(fd, &status) == 0 ? std::optional<FileStamp>(FileStamp{status.st_dev, status.st_ino}) : std::nullopt;
    if (path_.empty() && CreateNamed(0, 0) != 0) throw CannotCreateFile(fileName_);
    if (!fd_.Close()) throw StreamWriteError(fileName_, errno);
    const auto rename = [this] {
      SettleTemporary(path_, [this] {
        if (::rename(path_.c_str(), target_.c_str()) != 0) throw CannotCreateFile(fileName_);
        committed_ = true;
      });
    };
    if (!ledger_) {
      rename();
    } else {
      if (!ledger_->ReplaceUnlessHeld(target_, rename, written, byName_)) throw CannotCreateFile(fileName_);
    }
    if (folders) {
      folders->Note(folder_, fileName_);
    } else if (const int error = SyncFolder(folder_); error != 0) {
      throw CannotSyncFolder(fileName_, error);
    }
  }

 private:
  // Gives the file a name of its own beside the target: opens a new file
  // there (`flags`, `mode`), or, with 0, links the open unnamed one. Short
  // names, so that a target named as long as the system allows still gets one.
  int CreateNamed(int flags, mode_t mode) {
    std::random_device seed;
    std::minstd_rand random(seed());
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd_.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
      char name[16];
      std::snprintf(name, sizeof name, ".save-%08x", static_cast<unsigned>(random()));
      const std::string path = folder_ + "/" + name;
      int result = -1;
      int failure = 0;
      CreateTemporary(path, [&] {
        result = flags ? ::open(path.c_str(), flags, mode)
                       : ::linkat(AT_FDCWD, link, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
        failure = errno;
        return result >= 0;
      });
      if (result >= 0) path_ = path;
      if (result >= 0 || failure != EEXIST) return result;
    }
    return -1;
  }

  std::string target_;
  std::string fileName_;
  std::string folder_;
  FileLedger* ledger_;
  bool byName_;  ///< the program's own file: a link at its name is replaced, not followed
  std::optional<struct stat> previous_;
  std::string path_;  ///< the file's name; empty while it has none
  FdSink sink_{-1, fileName_};  ///< before the file: made (and its buffer with it) before there is a file to leave
  UniqueFd fd_{-1};
  bool committed_ = false;
  int aheadError_ = 0;  ///< what the sync ahead of the commit met
};

}  // namespace

namespace {

// Where a save of a name goes, once every check that needs no opening has
// passed: the program's own descriptor, or the file the name leads to.
struct SavePlace {
  std::optional<int> descriptor;  ///< /dev/stdout and the like
  std::string target;             ///< links followed
  bool exists = false;
  struct stat previous {};
};

// The program's own file at `fileName`, as the name itself: a link, a FIFO
// or a device there is no file of ours to keep (the save's rename replaces
// it, and nothing is written into it or through it); a folder is refused.
SavePlace ProgramDataPlace(const std::string& fileName, FileLedger* ledger) {
  if (fileName.empty()) throw CannotCreateFile(fileName);
  SavePlace place;
  place.target = fileName;
  struct stat status {};
  if (::lstat(fileName.c_str(), &status) != 0) {
    if (errno != ENOENT) throw CannotCreateFile(fileName, errno);
    return place;
  }
  if (S_ISDIR(status.st_mode)) throw CannotCreateFile(fileName);
  if (!S_ISREG(status.st_mode)) return place;  // replaced by the rename; what a link points to untouched
  // Another user's file under our name: refused where the kernel keeps it
  // theirs (a shared sticky folder), else replaced by one of ours, never
  // kept as theirs to rewrite later.
  if (KernelProtects(FolderOf(fileName), status)) throw CannotCreateFile(fileName);
  if (status.st_uid != ::geteuid()) return place;
  place.exists = true;
  place.previous = status;
  if ((status.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, fileName.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
    throw CannotCreateFile(fileName);
  }
  if (ledger && ledger->HoldsFileNamed(fileName)) throw CannotCreateFile(fileName);
  return place;
}

// Throws "Cannot create file <fileName>" where the save is refused.
SavePlace CheckedPlace(const std::string& fileName, FileLedger* ledger) {
  if (fileName.empty()) throw CannotCreateFile(fileName);
  if (!SystemWouldFollow(fileName)) throw CannotCreateFile(fileName, errno);
  SavePlace place;
  // /dev/stdout and the like: the program's own descriptor, written where it
  // stands (a pipe, or a file opened for appending), never replaced; but
  // never a file that the run must not touch.
  if ((place.descriptor = OwnDescriptorNamed(fileName))) {
    struct stat status {};
    if (ledger && ::fstat(*place.descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
        ledger->Holds(FileStamp{status.st_dev, status.st_ino})) {
      throw CannotCreateFile(fileName);
    }
    return place;
  }
  const std::optional<std::string> target = FollowLinks(fileName);
  if (!target) throw CannotCreateFile(fileName);
  place.target = *target;
  place.exists = ::stat(target->c_str(), &place.previous) == 0;
  if (!place.exists && errno != ENOENT) throw CannotCreateFile(fileName, errno);  // too long, a loop, no access
  if (!place.exists) return place;
  const struct stat& previous = place.previous;
  if (S_ISDIR(previous.st_mode)) throw CannotCreateFile(fileName);
  if (KernelProtects(FolderOf(*target), previous)) throw CannotCreateFile(fileName);
  if (S_ISREG(previous.st_mode)) {
    // A file its user may not write is never replaced, though its folder
    // would allow it; nor one without write permission at all, even for root.
    if ((previous.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) {
      throw CannotCreateFile(fileName);
    }
    // Before a byte is written; again at the commit.
    if (ledger && ledger->HoldsFileNamed(*target)) throw CannotCreateFile(fileName);
  }
  return place;
}

}  // namespace

FileSave::FileSave(const std::string& fileName, FileLedger* ledger, SaveName name) {
  const SavePlace place = name == SaveName::ProgramData ? ProgramDataPlace(fileName, ledger) : CheckedPlace(fileName, ledger);
  if (place.descriptor) {
    target_ = std::make_unique<DirectTarget>(*place.descriptor, false, fileName);
  } else if (place.exists && !S_ISREG(place.previous.st_mode)) {  // a device, a FIFO: written where it stands
    const int fd = ::open(place.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw CannotCreateFile(fileName, errno);
    target_ = std::make_unique<DirectTarget>(fd, true, fileName);
  } else {
    target_ = std::make_unique<ReplacingTarget>(place.target, fileName, place.exists ? &place.previous : nullptr, ledger,
                                                name == SaveName::ProgramData);
  }
}

void CheckCanSave(const std::string& fileName, FileLedger* ledger) {
  const SavePlace place = CheckedPlace(fileName, ledger);
  if (place.exists && !S_ISREG(place.previous.st_mode) &&
      ::faccessat(AT_FDCWD, place.target.c_str(), W_OK, AT_EACCESS) != 0) {
    throw CannotCreateFile(fileName);
  }
}

bool SaveReplacesTarget(const std::string& fileName) {
  if (fileName.empty() || OwnDescriptorNamed(fileName)) return fileName.empty();
  const std::optional<std::string> target = FollowLinks(fileName);
  struct stat status {};
  return !target || ::stat(target->c_str(), &status) != 0 || S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
}

FileSave::~FileSave() = default;

ByteSink& FileSave::Sink() { return target_->Sink(); }

void FileSave::SyncAhead() noexcept { target_->SyncAhead(); }

void FileSave::Commit(FolderSyncs* folders) { target_->Commit(folders); }

void SaveFile(const std::string& fileName, const std::function<void(ByteSink&)>& writeContent, FileLedger* ledger,
              SaveName name) {
  FileSave save(fileName, ledger, name);
  writeContent(save.Sink());  // on a throw, the temporary file goes and the target stays
  save.Commit();
}

}  // namespace dwg
