#include "scanner/drawing_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "scanner/failure.h"

namespace dwg {

namespace {
constexpr std::size_t kPieceSize = 1 << 20;
}

DrawingFileReader::DrawingFileReader(const std::string& fileName) : fileName_(fileName) {
  // Non-blocking, so that a FIFO swapped in for the file cannot hold the open;
  // what was opened is then checked, not what the name showed a moment before.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw CannotOpenFile(fileName, errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    // A folder given as a drawing is the commonest: said so.
    throw CannotOpenFile(fileName, S_ISDIR(status.st_mode) ? EISDIR : 0);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);  // a regular file: reads may wait (a lease, a slow disk)
  // A piece no larger than the file: small drawings (and fuzzing) need not
  // clear a megabyte each. Not zeroed: only read bytes are ever used.
  sizeAtOpen_ = static_cast<std::uint64_t>(status.st_size);
  modifiedAtOpen_ = status.st_mtim;
  pieceSize_ = static_cast<std::size_t>(std::clamp<std::uint64_t>(sizeAtOpen_ + 1, 4096, kPieceSize));
  try {
    buffer_.reset(new std::uint8_t[pieceSize_]);
  } catch (...) {
    ::close(fd);
    throw;
  }
  fd_ = fd;  // from here the destructor closes it
  stamp_ = FileStamp{status.st_dev, status.st_ino};
  piece_ = buffer_.get();
}

DrawingFileReader::DrawingFileReader(std::span<const std::uint8_t> bytes) {
  piece_ = bytes.data();
  pieceSize_ = bytes.size();
  filled_ = bytes.size();  // one piece, the whole of it
  eof_ = true;
}

DrawingFileReader::~DrawingFileReader() {
  if (fd_ >= 0) ::close(fd_);
}

KeptDrawingFile DrawingFileReader::Keep() const {
  if (fd_ < 0) return {};
  return KeptDrawingFile(::fcntl(fd_, F_DUPFD_CLOEXEC, 0), sizeAtOpen_, modifiedAtOpen_);
}

KeptDrawingFile::~KeptDrawingFile() {
  if (fd_ >= 0) ::close(fd_);
}

KeptDrawingFile::KeptDrawingFile(KeptDrawingFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), size_(other.size_), modified_(other.modified_) {}

KeptDrawingFile& KeptDrawingFile::operator=(KeptDrawingFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    size_ = other.size_;
    modified_ = other.modified_;
  }
  return *this;
}

bool KeptDrawingFile::Changed() const {
  struct stat status {};
  return fd_ < 0 || ::fstat(fd_, &status) != 0 || static_cast<std::uint64_t>(status.st_size) != size_ ||
         status.st_mtim.tv_sec != modified_.tv_sec || status.st_mtim.tv_nsec != modified_.tv_nsec;
}

bool DrawingFileReader::Refill() {
  // EIO and the like: the rest of the drawing is unknown. The bytes read
  // before the failure are scanned first, so the error ends the scan where it
  // happened.
  if (readFailed_) throw CannotReadFile(fileName_);
  if (eof_ || fd_ < 0) return false;
  consumed_ += filled_;
  filled_ = 0;
  position_ = 0;
  // A piece is filled whole unless the file ends: a short read from a slow
  // file system is not the end yet.
  while (filled_ < pieceSize_) {
    const ssize_t got = ::read(fd_, buffer_.get() + filled_, pieceSize_ - filled_);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      readFailed_ = true;
      if (filled_ == 0) throw CannotReadFile(fileName_);
      break;
    }
    if (got == 0) {
      eof_ = true;
      // A file that shrank while it was read (cut short by another program)
      // ends before its end: the drawing read is neither the old one nor the
      // new one, and must not be taken for a whole one.
      if (consumed_ + filled_ < sizeAtOpen_) {
        readFailed_ = true;
        if (filled_ == 0) throw CannotReadFile(fileName_);
      }
      break;
    }
    filled_ += static_cast<std::size_t>(got);
  }
  return filled_ != 0;
}

std::size_t DrawingFileReader::Read(std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    if (position_ == filled_ && !Refill()) break;
    const std::size_t n = std::min(out.size() - done, filled_ - position_);
    std::memcpy(out.data() + done, piece_ + position_, n);
    position_ += n;
    done += n;
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), std::uint8_t{0});
  return done;
}

bool DrawingFileReader::AtEnd() { return position_ == filled_ && !Refill(); }

std::uint8_t DrawingFileReader::PeekByte() { return piece_[position_]; }

}  // namespace dwg
