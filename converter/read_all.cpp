/*
 * Reads a descriptor to its end in 64 KiB steps, retrying interrupted reads; bytes already in the
 * string count towards the limit.
 */
#include "converter/read_all.h"

#include <unistd.h>

#include <cerrno>

namespace dwg {

bool ReadAll(int fd, std::string& bytes, std::size_t limit) {
  char buffer[1 << 16];
  while (bytes.size() <= limit) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

}  // namespace dwg
