#include "session/file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "session/file_names.h"
#include "scanner/command_error.h"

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
  explicit FdSink(int fd) : fd_(fd) { buffer_.reserve(kBufferSize); }

  void Write(std::string_view bytes) override {
    if (buffer_.size() + bytes.size() > kBufferSize) Flush();
    if (bytes.size() >= kBufferSize) WriteAll(bytes);
    else buffer_.append(bytes);
  }

  void Flush() {
    WriteAll(buffer_);
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kBufferSize = 1 << 16;

  void WriteAll(std::string_view bytes) const {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) throw StreamWriteError();
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  int fd_;
  std::string buffer_;
};

// A new file in the target's folder, removed again unless it has replaced
// the target. Where the file system allows, it has no name until the commit,
// so that a run killed part-way leaves nothing behind.
class TemporaryFile {
 public:
  // Throws "Cannot create file <fileName>" when the folder takes no new file.
  TemporaryFile(const std::string& target, const std::string& fileName)
      : target_(target), folder_(std::filesystem::path(target).parent_path().string()) {
    if (folder_.empty()) folder_.push_back('.');  // the current folder
    // 0666: the umask applies, as for any new file.
    fd_.Reset(::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd_.get() < 0) fd_.Reset(CreateNamed(O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC));
    if (fd_.get() < 0) throw CannotCreateFile(fileName);
  }
  ~TemporaryFile() {
    if (!path_.empty() && !committed_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_.get(); }

  // Makes the written bytes the target's: on the disk first, then in its place.
  void Commit(const std::string& fileName, const struct stat* previous) {
    if (previous) {  // a replaced file keeps its permissions and, where allowed, its owner
      [[maybe_unused]] const int ignored = ::fchown(fd_.get(), previous->st_uid, previous->st_gid);
      ::fchmod(fd_.get(), previous->st_mode & 07777);
    }
    if (::fdatasync(fd_.get()) != 0) throw StreamWriteError();
    if (path_.empty() && CreateNamed(0) != 0) throw CannotCreateFile(fileName);
    if (!fd_.Close()) throw StreamWriteError();
    if (::rename(path_.c_str(), target_.c_str()) != 0) throw CannotCreateFile(fileName);
    committed_ = true;
  }

 private:
  // Gives the file a name of its own beside the target: opens a new file
  // there (`flags`), or, with 0, links the open unnamed one. Short names, so
  // that a target named as long as the system allows still gets one.
  int CreateNamed(int flags) {
    std::random_device seed;
    std::minstd_rand random(seed());
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd_.get());
    for (int attempt = 0; attempt < 100; ++attempt) {
      char name[16];
      std::snprintf(name, sizeof name, ".save-%08x", static_cast<unsigned>(random()));
      const std::string path = folder_ + "/" + name;
      const int result = flags ? ::open(path.c_str(), flags, 0666)
                               : ::linkat(AT_FDCWD, link, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
      if (result >= 0) path_ = path;
      if (result >= 0 || errno != EEXIST) return result;
    }
    return -1;
  }

  std::string target_;
  std::string folder_;
  std::string path_;  ///< the file's name; empty while it has none
  UniqueFd fd_{-1};
  bool committed_ = false;
};

// The content into an open descriptor, every byte written and checked.
void WriteContent(int fd, const std::function<void(ByteSink&)>& writeContent) {
  FdSink sink(fd);
  writeContent(sink);
  sink.Flush();
}

void WriteDirectly(const std::string& target, const std::string& fileName,
                   const std::function<void(ByteSink&)>& writeContent) {
  UniqueFd file(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
  if (file.get() < 0) throw CannotCreateFile(fileName);
  WriteContent(file.get(), writeContent);
  if (!file.Close()) throw StreamWriteError();
}

}  // namespace

void SaveFile(const std::string& fileName, const std::function<void(ByteSink&)>& writeContent) {
  if (fileName.empty()) throw CannotCreateFile(fileName);
  // /dev/stdout and the like: the program's own descriptor, written where it
  // stands (a pipe, or a file opened for appending), never replaced.
  if (const std::optional<int> descriptor = OwnDescriptorNamed(fileName)) {
    return WriteContent(*descriptor, writeContent);
  }
  const std::optional<std::string> target = FollowLinks(fileName);
  if (!target) throw CannotCreateFile(fileName);

  struct stat previous {};
  const bool exists = ::stat(target->c_str(), &previous) == 0;
  if (!exists && errno != ENOENT) throw CannotCreateFile(fileName);  // too long, a loop, no access
  if (exists) {
    if (S_ISDIR(previous.st_mode)) throw CannotCreateFile(fileName);
    if (!S_ISREG(previous.st_mode)) return WriteDirectly(*target, fileName, writeContent);
    // A file its user may not write is never replaced, though its folder
    // would allow it; nor one without write permission at all, even for root.
    if ((previous.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) {
      throw CannotCreateFile(fileName);
    }
  }

  TemporaryFile file(*target, fileName);
  WriteContent(file.fd(), writeContent);  // on a throw, the temporary file goes and the target stays
  file.Commit(fileName, exists ? &previous : nullptr);
}

}  // namespace dwg
