#pragma once

#include <cstddef>
#include <string>

namespace dwg {

// Appends everything left to read from `fd` to `bytes`; false, with errno
// set, when a read fails. Past `limit` bytes in all it stops, having read
// more than `limit` (an endless source such as /dev/zero, a planted huge
// file): the caller tells by bytes.size() > limit.
bool ReadAll(int fd, std::string& bytes, std::size_t limit);

}  // namespace dwg
