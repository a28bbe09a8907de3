#include "app/file_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>

#include "app/file_names.h"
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

// A new file beside the target, under a name of its own, removed again
// unless it has replaced the target.
class TemporaryFile {
 public:
  // Throws "Cannot create file <fileName>" when the folder takes no new file.
  TemporaryFile(const std::string& target, const std::string& fileName)
      : target_(target), fd_(OpenBeside(target, path_)) {
    if (fd_.get() < 0) throw CannotCreateFile(fileName);
  }
  ~TemporaryFile() {
    if (!committed_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_.get(); }

  // Makes the written bytes the target's: on the disk first, then in its place.
  void Commit(const std::string& fileName, const struct stat* previous) {
    if (previous) ::fchmod(fd_.get(), previous->st_mode & 07777);  // a replaced file keeps its permissions
    if (::fdatasync(fd_.get()) != 0 || !fd_.Close()) throw StreamWriteError();
    if (::rename(path_.c_str(), target_.c_str()) != 0) throw CannotCreateFile(fileName);
    committed_ = true;
  }

 private:
  // Opens a new file in the target's folder and names it in `path`.
  static int OpenBeside(const std::string& target, std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    std::random_device seed;
    std::minstd_rand random(seed());
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      // Short, so that a target named as long as the system allows still
      // gets a temporary name beside it.
      char name[16];
      std::snprintf(name, sizeof name, ".save-%08x", static_cast<unsigned>(random()));
      path = (folder / name).string();
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);  // the umask applies
      if (fd < 0 && errno != EEXIST) break;
    }
    return fd;
  }

  std::string target_;
  std::string path_;  // before fd_: OpenBeside fills it
  UniqueFd fd_;
  bool committed_ = false;
};

void WriteDirectly(const std::string& target, const std::string& fileName,
                   const std::function<void(ByteSink&)>& writeContent) {
  UniqueFd file(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
  if (file.get() < 0) throw CannotCreateFile(fileName);
  FdSink sink(file.get());
  writeContent(sink);
  sink.Flush();
  if (!file.Close()) throw StreamWriteError();
}

}  // namespace

void SaveFile(const std::string& fileName, const std::function<void(ByteSink&)>& writeContent) {
  if (fileName.empty()) throw CannotCreateFile(fileName);
  const std::optional<std::string> target = FollowLinks(fileName);
  if (!target) throw CannotCreateFile(fileName);

  struct stat previous {};
  const bool exists = ::stat(target->c_str(), &previous) == 0;
  if (!exists && errno != ENOENT) throw CannotCreateFile(fileName);  // too long, a loop, no access
  if (exists) {
    if (S_ISDIR(previous.st_mode) || (S_ISREG(previous.st_mode) && (previous.st_mode & 0222) == 0)) {
      throw CannotCreateFile(fileName);
    }
    if (!S_ISREG(previous.st_mode)) return WriteDirectly(*target, fileName, writeContent);
  }

  TemporaryFile file(*target, fileName);
  FdSink sink(file.fd());
  writeContent(sink);  // on a throw, the temporary file goes and the target stays
  sink.Flush();
  file.Commit(fileName, exists ? &previous : nullptr);
}

}  // namespace dwg
