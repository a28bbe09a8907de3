#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace dwg {

// Which file a name led to when it was opened: the same file under every
// name (links, hard links, other mounts of it) has the same one.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
  friend auto operator<=>(const FileStamp&, const FileStamp&) = default;
};

// A drawing file kept open after its scan, to be read again: the scan's own
// file (a file renamed over the name later leaves this one as it was), with
// the size and modification time it had when the scan opened it. Closed
// when it goes; no descriptor (-1) where none could be had.
class KeptDrawingFile {
 public:
  KeptDrawingFile() = default;
  KeptDrawingFile(int fd, std::uint64_t size, const struct timespec& modified)
      : fd_(fd), size_(size), modified_(modified) {}
  ~KeptDrawingFile();
  KeptDrawingFile(KeptDrawingFile&& other) noexcept;
  KeptDrawingFile& operator=(KeptDrawingFile&& other) noexcept;

  int Descriptor() const { return fd_; }
  std::uint64_t Size() const { return size_; }
  const struct timespec& Modified() const { return modified_; }
  // Whether the file's size or modification time is no longer the kept ones.
  bool Changed() const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  struct timespec modified_ {};
};

// Reads a drawing file front to back in large pieces. Bytes the file does not
// have read as zero, so a file cut short still yields defined values.
// The file is closed when the reader goes away, on every path.
class DrawingFileReader {
 public:
  // Throws a Failure "Cannot open file <name>", also for anything but a
  // regular file (a FIFO would block, a device such as /dev/zero never ends).
  explicit DrawingFileReader(const std::string& fileName);
  // Reads bytes already in memory (kept by the caller) as if they were a file.
  explicit DrawingFileReader(std::span<const std::uint8_t> bytes);
  ~DrawingFileReader();
  DrawingFileReader(const DrawingFileReader&) = delete;
  DrawingFileReader& operator=(const DrawingFileReader&) = delete;

  // Fills `out` from the file; returns how many bytes the file supplied,
  // the rest of `out` is zeroed. Throws "Cannot read file <name>" when the
  // system fails a read: that is never taken for the end of the file.
  std::size_t Read(std::span<std::uint8_t> out);
  bool AtEnd();
  std::uint8_t PeekByte();  // only when !AtEnd()
  // Bytes the file has supplied so far: the offset of the next byte.
  std::uint64_t Position() const { return consumed_ + position_; }
  // The file's size when it was opened; 0 for bytes in memory.
  std::uint64_t SizeAtOpen() const { return sizeAtOpen_; }
  const FileStamp& Stamp() const { return stamp_; }
  // The file, open once more, with its size and time at the open; nothing
  // for bytes in memory.
  KeptDrawingFile Keep() const;

 private:
  bool Refill();

  std::string fileName_;
  int fd_ = -1;
  FileStamp stamp_;
  std::uint64_t sizeAtOpen_ = 0;
  struct timespec modifiedAtOpen_ {};
  std::unique_ptr<std::uint8_t[]> buffer_;
  const std::uint8_t* piece_ = nullptr;  ///< buffer_, or the bytes in memory
  std::size_t pieceSize_ = 0;
  std::uint64_t consumed_ = 0;  ///< bytes of the pieces before the current one
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool eof_ = false;
  bool readFailed_ = false;  ///< the piece in hand is the last the file gave
};

}  // namespace dwg
