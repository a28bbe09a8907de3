#include "pads/line_piece_spool.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "file_safety/unnamed_file.h"
#include "scanner/failure.h"

namespace dwg {
namespace {

static_assert(std::is_trivially_copyable_v<LinePiece>, "pieces are written and read back as bytes");

constexpr std::size_t kBlock = 4096;  // the space given back, in whole blocks of the file system

}  // namespace

LinePieceSpool::LinePieceSpool() : fd_(OpenUnnamedFile()), onDisk_(fd_ >= 0) { pending_.reserve(kBatch); }

LinePieceSpool::~LinePieceSpool() {
  if (fd_ >= 0) ::close(fd_);
}

void LinePieceSpool::WriteBatch() {
  // A write that fails part-way leaves a partial piece at the end of the file:
  // it is read back only up to the last whole batch written.
  const std::size_t bytes = pending_.size() * sizeof(LinePiece);
  if (!WriteAllAt(fd_, reinterpret_cast<const char*>(pending_.data()), bytes, piecesOnDisk_ * sizeof(LinePiece))) {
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
    if (!ReadAllAt(fd_, reinterpret_cast<char*>(batch.data()), count * sizeof(LinePiece), done * sizeof(LinePiece))) {
      throw CannotReadFile(TemporaryFolder() + "/(unnamed temporary file)", errno);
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
