#include "memory/spillable.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <unordered_set>

namespace dwg {
namespace {

std::size_t PageBytes() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

std::size_t InPages(std::size_t bytes) {
  const std::size_t page = PageBytes();
  return (bytes + page - 1) / page * page;
}

// A folder whose files are on a local disk. A file system kept in memory
// (tmpfs; an overlay, whose upper layer may be one) would hold the bytes
// as the buffers did; a page read back from a network or FUSE file system
// that fails would end the program (SIGBUS) where a buffer in memory could
// not fail.
bool OnLocalDisk(const char* folder) {
  struct statfs fs {};
  if (::statfs(folder, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// Room left on the file's disk, after `bytes` more, for everything else:
// the outputs a user saves next must not find the disk full for a copy of
// memory.
bool LeavesRoom(int fd, std::uint64_t bytes) {
  struct statvfs fs {};
  if (::fstatvfs(fd, &fs) != 0) return false;
  const std::uint64_t free = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
  const std::uint64_t total = static_cast<std::uint64_t>(fs.f_blocks) * fs.f_frsize;
  const std::uint64_t margin = std::max<std::uint64_t>(std::uint64_t{256} << 20, total / 20);
  return free >= bytes && free - bytes >= margin;
}

// Whether any page of [buffer, buffer + bytes) is still mapped.
bool Mapped(const void* buffer, std::size_t bytes) {
  unsigned char resident = 0;
  return ::mincore(const_cast<void*>(buffer), std::min(bytes, PageBytes()), &resident) == 0;
}

int OpenInFolder(const char* folder) {
  if (!folder || *folder != '/' || !OnLocalDisk(folder)) return -1;
  // O_EXCL: the file can never be given a name.
  const int fd = ::open(folder, O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // Written past the page cache: the bytes are on the disk once a write
  // returns, and a full disk is told by the write, never found later by
  // the kernel's write-back (when the page would be lost). Where that
  // cannot be, nothing is moved.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_DIRECT) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool WriteAll(int fd, const char* bytes, std::size_t size, std::uint64_t at) {
  while (size > 0) {
    const ssize_t wrote = ::pwrite(fd, bytes, size, static_cast<off_t>(at));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
    at += static_cast<std::uint64_t>(wrote);
  }
  return true;
}

// The buffers now a file's, by address, until they are freed.
std::mutex movedLock;
std::unordered_set<const void*>& Moved() {
  static auto* moved = new std::unordered_set<const void*>;  // never destroyed: buffers outlive statics
  return *moved;
}

bool IsMoved(const void* buffer) {
  const std::lock_guard<std::mutex> lock(movedLock);
  return Moved().count(buffer) != 0;
}

}  // namespace

void* MapBuffer(std::size_t bytes) {
  void* buffer = ::mmap(nullptr, InPages(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (buffer == MAP_FAILED) throw std::bad_alloc();
  return buffer;
}

void UnmapBuffer(void* buffer, std::size_t bytes) noexcept {
  {
    const std::lock_guard<std::mutex> lock(movedLock);
    Moved().erase(buffer);
  }
  ::munmap(buffer, InPages(bytes));
}

SpillFile::SpillFile() {
  // $TMPDIR is where the user wants temporary files, and only there (one
  // set to a tmpfs keeps them off the disks); without it, a disk's.
  if (const char* chosen = std::getenv("TMPDIR"); chosen && *chosen) {
    fd_ = OpenInFolder(chosen);
    return;
  }
  for (const char* folder : {"/var/tmp", "/tmp"}) {
    fd_ = OpenInFolder(folder);
    if (fd_ >= 0) return;
  }
}

SpillFile::~SpillFile() {
  if (fd_ >= 0) ::close(fd_);  // the mappings keep the file while they last
}

void SpillFile::Stop() noexcept { stop_.store(true, std::memory_order_relaxed); }

bool SpillFile::Move(const void* buffer, std::size_t used, std::size_t allocated, const std::atomic<bool>* stop) {
  if (fd_ < 0 || allocated < kMappedFrom || used == 0 || used > allocated) return false;
  if (IsMoved(buffer)) return true;
  // Whole pages (a string's end mark lies past its bytes), all within the buffer.
  const std::size_t bytes = InPages(used);
  if (!LeavesRoom(fd_, bytes)) return false;
  const auto stopped = [&] {
    return stop_.load(std::memory_order_relaxed) || (stop && stop->load(std::memory_order_relaxed));
  };
  // A piece at a time, so that a stop waits for one piece at most; then on
  // the disk (a file system that took O_DIRECT but kept the pages, as ext4
  // with data=journal does, must not lose them at write-back).
  constexpr std::size_t kPiece = std::size_t{8} << 20;
  bool written = true;
  for (std::size_t at = 0; at < bytes && written; at += kPiece) {
    written = !stopped() && WriteAll(fd_, static_cast<const char*>(buffer) + at, std::min(kPiece, bytes - at), size_ + at);
  }
  written = written && ::fdatasync(fd_) == 0 && !stopped();
  // Mapped elsewhere first, then moved over the buffer in one step.
  void* copy = written ? ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd_, static_cast<off_t>(size_))
                       : MAP_FAILED;
  if (copy != MAP_FAILED) {
    const auto moveOver = [&] {
      return ::mremap(copy, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, const_cast<void*>(buffer)) != MAP_FAILED;
    };
    const auto moved = [&] {
      size_ += bytes;
      try {
        const std::lock_guard<std::mutex> lock(movedLock);
        Moved().insert(buffer);
      } catch (...) {  // no memory to note it: the buffer is only moved again later
      }
      return true;
    };
    if (moveOver()) return moved();
    if (!Mapped(buffer, bytes)) {
      // mremap let go of the buffer before it failed (the kernel out of
      // memory): the copy, the same bytes, goes in its place, or nothing
      // goes on without them.
      if (moveOver()) return moved();
      std::fputs("A buffer moved to a file was lost: no memory to map it back\n", stderr);
      std::abort();
    }
    ::munmap(copy, bytes);
  }
  if (::ftruncate(fd_, static_cast<off_t>(size_)) != 0) {  // what was written of it goes, where it can
  }
  return false;
}

MoveAside::MoveAside(std::function<void(SpillFile&)> move) {
  if (!file_.IsOpen()) return;
  try {
    thread_ = std::thread([this, move = std::move(move)] {
      try {
        move(file_);
      } catch (...) {  // what was moved stays moved; the rest stays in memory
      }
    });
  } catch (const std::system_error&) {  // no thread to be had: nothing moves
  }
}

void MoveAside::Finish() noexcept {
  file_.Stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace dwg
