#include "scanner/drawing_file_reader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "scanner/command_error.h"

namespace dwg {

namespace {
constexpr std::size_t kPieceSize = 1 << 20;
}

DrawingFileReader::DrawingFileReader(const std::string& fileName)
    : fileName_(fileName), file_(std::fopen(fileName.c_str(), "rb")) {
  if (!file_) throw CannotOpenFile(fileName);
  // A piece no larger than the file: small drawings (and fuzzing) need not
  // clear a megabyte each. Not zeroed: only read bytes are ever used.
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(fileName, error);
  pieceSize_ = error ? kPieceSize : static_cast<std::size_t>(std::clamp<std::uintmax_t>(size + 1, 4096, kPieceSize));
  buffer_.reset(new std::uint8_t[pieceSize_]);
  piece_ = buffer_.get();
}

DrawingFileReader::DrawingFileReader(std::span<const std::uint8_t> bytes) {
  piece_ = bytes.data();
  pieceSize_ = bytes.size();
  filled_ = bytes.size();  // one piece, the whole of it
  eof_ = true;
}

bool DrawingFileReader::Refill() {
  if (eof_ || !file_) return false;
  consumed_ += filled_;
  filled_ = std::fread(buffer_.get(), 1, pieceSize_, file_.get());
  position_ = 0;
  if (filled_ == 0) {
    // A read error after a successful open ends the file like its end does:
    // whatever was read is kept, the rest reads as zero.
    eof_ = true;
    return false;
  }
  return true;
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
