/*
 * Makes temporary files that have no name and moves whole blocks at explicit offsets. The copy
 * goes piece by piece through the read and write loops, which finish partial transfers; pread and
 * pwrite leave a descriptor's own position where it was.
 */
#include "file_safety/unnamed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace dwg {

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  // An empty value fails the test for '/' too.
  return folder != nullptr && *folder == '/' ? folder : "/tmp";
}

int OpenUnnamedFile() { return ::open(TemporaryFolder().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); }

bool WriteAllAt(int fd, const char* bytes, std::size_t size, std::size_t offset) {
  while (size != 0) {
    const ssize_t written = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
    // Interrupted before a byte moved: the same range is tried again.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
    offset += static_cast<std::size_t>(written);
  }
  return true;
}

bool ReadAllAt(int fd, char* into, std::size_t size, std::size_t offset) {
  while (size != 0) {
    const ssize_t got = ::pread(fd, into, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // pread leaves errno alone at the file's end, so an older error could pass for this one.
      if (got == 0) errno = 0;
      return false;
    }
    into += got;
    size -= static_cast<std::size_t>(got);
    offset += static_cast<std::size_t>(got);
  }
  return true;
}

int CopyToUnnamedFile(int fd, std::size_t size) {
  std::string piece(std::min<std::size_t>(size, std::size_t{1} << 20), '\0');  // before the file: nothing to leak
  const int copy = OpenUnnamedFile();
  if (copy < 0) return -1;
  for (std::size_t done = 0; done < size;) {
    // With 2.5 MiB the pieces are 1, 1 and 0.5 MiB.
    const std::size_t want = std::min(piece.size(), size - done);
    if (!ReadAllAt(fd, piece.data(), want, done) || !WriteAllAt(copy, piece.data(), want, done)) {
      ::close(copy);
      return -1;
    }
    done += want;
  }
  return copy;
}

}  // namespace dwg
