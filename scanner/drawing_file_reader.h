#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace dwg {

// Reads a drawing file front to back in large pieces. Bytes the file does not
// have read as zero, so a file cut short still yields defined values.
// The file is closed when the reader goes away, on every path.
class DrawingFileReader {
 public:
  // Throws CommandError "Cannot open file <name>".
  explicit DrawingFileReader(const std::string& fileName);

  // Fills `out` from the file; returns how many bytes the file supplied,
  // the rest of `out` is zeroed.
  std::size_t Read(std::span<std::uint8_t> out);
  bool AtEnd();
  std::uint8_t PeekByte();  // only when !AtEnd()
  // Bytes the file has supplied so far: the offset of the next byte.
  std::uint64_t Position() const { return consumed_ + position_; }

 private:
  bool Refill();

  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::string fileName_;
  std::unique_ptr<std::FILE, Closer> file_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t consumed_ = 0;  ///< bytes of the pieces before the current one
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool eof_ = false;
};

}  // namespace dwg
