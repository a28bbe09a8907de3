#include "pads/line_piece_spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "scanner/command_error.h"

namespace dwg {
namespace {

static_assert(std::is_trivially_copyable_v<LinePiece>, "pieces are written and read back as bytes");

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder == '/' ? folder : "/tmp";
}

// A new file nobody else can open: unnamed where the file system allows,
// otherwise named for as long as it takes to remove the name again.
int OpenUnnamedFile() {
  const std::string folder = TemporaryFolder();
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = folder + "/.pieces-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size != 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

LinePieceSpool::LinePieceSpool() : fd_(OpenUnnamedFile()), onDisk_(fd_ >= 0) { pending_.reserve(kBatch); }

LinePieceSpool::~LinePieceSpool() {
  if (fd_ >= 0) ::close(fd_);
}

void LinePieceSpool::WriteBatch() {
  // A write that fails part-way leaves a partial piece at the end of the file:
  // it is read back only up to the last whole batch written.
  const std::size_t bytes = pending_.size() * sizeof(LinePiece);
  if (::lseek(fd_, static_cast<off_t>(piecesOnDisk_ * sizeof(LinePiece)), SEEK_SET) < 0 ||
      !WriteAll(fd_, reinterpret_cast<const char*>(pending_.data()), bytes)) {
    onDisk_ = false;
    return;
  }
  piecesOnDisk_ += pending_.size();
  pending_.clear();
}

void LinePieceSpool::ReadBack(const std::function<void(std::span<const LinePiece>)>& take) const {
  std::vector<LinePiece> batch(kBatch);
  for (std::size_t done = 0; done < piecesOnDisk_;) {
    const std::size_t count = std::min(kBatch, piecesOnDisk_ - done);
    char* into = reinterpret_cast<char*>(batch.data());
    std::size_t have = 0;
    while (have < count * sizeof(LinePiece)) {
      const ssize_t got = ::pread(fd_, into + have, count * sizeof(LinePiece) - have,
                                  static_cast<off_t>(done * sizeof(LinePiece) + have));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) throw CommandError("Cannot read file " + TemporaryFolder() + "/(unnamed temporary file)");
      have += static_cast<std::size_t>(got);
    }
    take(std::span<const LinePiece>(batch.data(), count));
    done += count;
  }
  if (!pending_.empty()) take(pending_);
}

}  // namespace dwg
