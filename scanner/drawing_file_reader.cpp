#include "scanner/drawing_file_reader.h"

#include <algorithm>
#include <cstring>

#include "scanner/command_error.h"

namespace dwg {

namespace {
constexpr std::size_t kPieceSize = 1 << 20;
}

DrawingFileReader::DrawingFileReader(const std::string& fileName)
    : fileName_(fileName), file_(std::fopen(fileName.c_str(), "rb")) {
  if (!file_) throw CannotOpenFile(fileName);
  buffer_.resize(kPieceSize);
}

bool DrawingFileReader::Refill() {
  if (eof_) return false;
  consumed_ += filled_;
  filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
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
    std::memcpy(out.data() + done, buffer_.data() + position_, n);
    position_ += n;
    done += n;
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), std::uint8_t{0});
  return done;
}

bool DrawingFileReader::AtEnd() { return position_ == filled_ && !Refill(); }

std::uint8_t DrawingFileReader::PeekByte() { return buffer_[position_]; }

}  // namespace dwg
