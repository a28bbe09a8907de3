#pragma once

// Large buffers that a drawing kept while another loads can hand to a file
// of the process's own: a window holds the drawing on show until the next
// one is whole (a cancelled load must leave it), and the two must not both
// fill memory. A buffer of kMappedFrom bytes or more is mapped on its own;
// SpillFile writes what it holds into the file and maps the file in its
// place, at the same address, so that every pointer into it stays good and
// its pages come back into memory only as they are read. Smaller buffers
// come from the heap and stay there.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace dwg {

inline constexpr std::size_t kMappedFrom = std::size_t{1} << 20;

// Memory mapped for `bytes` (rounded up to pages); throws std::bad_alloc.
void* MapBuffer(std::size_t bytes);
void UnmapBuffer(void* buffer, std::size_t bytes) noexcept;

template <typename T>
struct SpillableAllocator {
  using value_type = T;
  SpillableAllocator() = default;
  template <typename U>
  SpillableAllocator(const SpillableAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_array_new_length();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kMappedFrom) return static_cast<T*>(::operator new(bytes));
    return static_cast<T*>(MapBuffer(bytes));
  }
  void deallocate(T* buffer, std::size_t n) noexcept {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kMappedFrom) {
      ::operator delete(buffer);
    } else {
      UnmapBuffer(buffer, bytes);
    }
  }
  friend bool operator==(const SpillableAllocator&, const SpillableAllocator&) { return true; }
};

template <typename T>
using SpillableVector = std::vector<T, SpillableAllocator<T>>;
using SpillableBytes = std::basic_string<char, std::char_traits<char>, SpillableAllocator<char>>;

// An unnamed file on a local disk ($TMPDIR where it is set, and then only
// there; else /var/tmp, else /tmp; on ext4, XFS, Btrfs or F2FS: never
// tmpfs or an overlay, where a copy may spare nothing, nor a network or
// FUSE file system, whose failing read would end the program), written
// past the page cache, which buffers are moved into. The file goes when the last buffer moved into it is freed.
// Nothing is ever lost: a buffer that cannot be moved (no such folder, a
// disk that would be left with less than 256 MiB or 5 % free, a write that
// fails, a file size limit where SIGXFSZ is ignored, as the programs do)
// stays in memory as it was. Nothing may write to a buffer while it moves:
// the write would be lost.
class SpillFile {
 public:
  SpillFile();
  ~SpillFile();
  SpillFile(const SpillFile&) = delete;
  SpillFile& operator=(const SpillFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // The first `used` bytes of a buffer MapBuffer made for `allocated`
  // bytes; true when they are now a file's (this move's, or an earlier
  // one's: a buffer is moved once, its pages then read back, never copied,
  // until it is freed). Any other buffer stays. A move stopped (Stop, or
  // `stop` set) leaves the buffer where it was; a stop waits for one piece
  // of 8 MiB at most.
  bool Move(const void* buffer, std::size_t used, std::size_t allocated, const std::atomic<bool>* stop = nullptr);
  template <typename Buffer>
  bool Move(const Buffer& b, const std::atomic<bool>* stop = nullptr) {
    using T = typename Buffer::value_type;
    return Move(b.data(), b.size() * sizeof(T), b.capacity() * sizeof(T), stop);
  }
  // From any thread: every move from now on, or under way, stops.
  void Stop() noexcept;
  std::uint64_t BytesMoved() const { return size_; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::atomic<bool> stop_{false};
};

// Buffers moved into a file of their own on a thread of their own, beside
// other work, until Finish stops what is left of it (at its end at the
// latest): where no file or no thread can be had, nothing moves.
class MoveAside {
 public:
  explicit MoveAside(std::function<void(SpillFile&)> move);
  ~MoveAside() { Finish(); }
  MoveAside(const MoveAside&) = delete;
  MoveAside& operator=(const MoveAside&) = delete;
  // Stops the move (within a piece) and waits for it.
  void Finish() noexcept;

 private:
  SpillFile file_;
  std::thread thread_;
};

}  // namespace dwg
