#include "converter/worker_room.h"

#include <dirent.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace dwg {
namespace {

// What one more worker takes, as measured over batches of 3,000-record
// drawings with every output: address space for its thread's stack (and its
// picture thread's), its faces, caches and scans (about 17 MiB with
// pictures, some margin kept) and twice its pictures' pixels (the picture,
// and the one its picture thread draws); and descriptors for the drawing,
// each output's file and its folder's sync (9 with every output kind).
constexpr std::size_t kSpacePerPictureWorker = std::size_t{20} << 20;
constexpr std::size_t kSpacePerWorker = std::size_t{12} << 20;
constexpr std::size_t kDescriptorsPerWorker = 10;
constexpr std::size_t kDescriptorsKept = 5;  // the index, the catalogue's journal, a message, a retry's

// The address space the process takes now; nothing without /proc.
std::optional<std::size_t> SpaceInUse() {
  std::FILE* statm = std::fopen("/proc/self/statm", "re");
  if (!statm) return std::nullopt;
  unsigned long pages = 0;
  const bool read = std::fscanf(statm, "%lu", &pages) == 1;
  std::fclose(statm);
  if (!read) return std::nullopt;
  return static_cast<std::size_t>(pages) * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The descriptors the process holds now; nothing without /proc.
std::optional<std::size_t> DescriptorsInUse() {
  DIR* folder = ::opendir("/proc/self/fd");
  if (!folder) return std::nullopt;
  std::size_t open = 0;
  while (const dirent* entry = ::readdir(folder)) open += entry->d_name[0] != '.';
  ::closedir(folder);
  return open - 1;  // the folder's own
}

// The stack a new thread gets (glibc keeps those of threads that ended for
// the next, so they stay in the address space).
std::size_t ThreadStack() {
  pthread_attr_t attributes;
  std::size_t size = std::size_t{8} << 20;
  if (::pthread_getattr_default_np(&attributes) == 0) {
    ::pthread_attr_getstacksize(&attributes, &size);
    ::pthread_attr_destroy(&attributes);
  }
  return size;
}

std::size_t Fits(std::size_t limit, std::size_t used, std::size_t each) {
  return std::max<std::size_t>(1, limit > used ? (limit - used) / each : 0);
}

// The process's soft limit of `resource`; nothing where there is none.
std::optional<std::size_t> SoftLimit(int resource) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::size_t>(limit.rlim_cur);
}

}  // namespace

WorkerRoom WorkersTheLimitsHold(std::size_t pictureBytes) {
  WorkerRoom room;
  if (const std::optional<std::size_t> space = SoftLimit(RLIMIT_AS)) {
    if (const std::optional<std::size_t> used = SpaceInUse()) {
      const std::size_t each = pictureBytes != 0 ? 2 * ThreadStack() + kSpacePerPictureWorker + 2 * pictureBytes
                                                 : ThreadStack() + kSpacePerWorker;
      room = {Fits(*space, *used, each), "ulimit -v"};
    }
  }
  if (const std::optional<std::size_t> files = SoftLimit(RLIMIT_NOFILE)) {
    if (const std::optional<std::size_t> open = DescriptorsInUse()) {
      const std::size_t fits = Fits(*files, *open + kDescriptorsKept, kDescriptorsPerWorker);
      if (room.workers == 0 || fits < room.workers) room = {fits, "ulimit -n"};
    }
  }
  return room;
}

bool AddressSpaceLimited() { return SoftLimit(RLIMIT_AS).has_value(); }

}  // namespace dwg
