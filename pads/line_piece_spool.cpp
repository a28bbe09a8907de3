#include "pads/line_piece_spool.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "scanner/failure.h"

namespace dwg {
namespace {

static_assert(std::is_trivially_copyable_v<LinePiece>, "pieces are written and read back as bytes");

constexpr std::size_t kBlock = 4096;  // the space given back, in whole blocks of the file system

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder == '/' ? folder : "/tmp";
}

// A new file nobody else can open and that has no name to leave behind.
int OpenUnnamedFile() {
  return ::open(TemporaryFolder().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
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

void LinePieceSpool::ReadBack(const std::function<void(std::span<const LinePiece>)>& take) {
  constexpr std::size_t kReadBatch = 1024;  // about 28 KiB: the space given back follows closely
  std::vector<LinePiece> batch(kReadBatch);
  std::size_t freed = 0;  // bytes at the file's start whose space is given back
  for (std::size_t done = 0; done < piecesOnDisk_;) {
    const std::size_t count = std::min(kReadBatch, piecesOnDisk_ - done);
    char* into = reinterpret_cast<char*>(batch.data());
    std::size_t have = 0;
    while (have < count * sizeof(LinePiece)) {
      const ssize_t got = ::pread(fd_, into + have, count * sizeof(LinePiece) - have,
                                  static_cast<off_t>(done * sizeof(LinePiece) + have));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) throw CannotReadFile(TemporaryFolder() + "/(unnamed temporary file)", got < 0 ? errno : 0);
      have += static_cast<std::size_t>(got);
    }
    take(std::span<const LinePiece>(batch.data(), count));
    done += count;
    // Whole blocks only: a part of a block would be written as zeros. A file
    // system that cannot give space back keeps it until the spool goes.
    const std::size_t upTo = done * sizeof(LinePiece) / kBlock * kBlock;
    if (upTo > freed && ::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(freed),
                                    static_cast<off_t>(upTo - freed)) == 0) {
      freed = upTo;
    }
  }
  piecesOnDisk_ = 0;
  if (!pending_.empty()) take(pending_);
  pending_.clear();
}

}  // namespace dwg
