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
  // Reads bytes already in memory (kept by the caller) as if they were a file.
  explicit DrawingFileReader(std::span<const std::uint8_t> bytes);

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
  std::unique_ptr<std::uint8_t[]> buffer_;
  const std::uint8_t* piece_ = nullptr;  ///< buffer_, or the bytes in memory
  std::size_t pieceSize_ = 0;
  std::uint64_t consumed_ = 0;  ///< bytes of the pieces before the current one
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool eof_ = false;
};

}  // namespace dwg
