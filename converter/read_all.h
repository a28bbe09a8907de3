#pragma once

#include <string>

namespace dwg {

// Appends everything left to read from `fd` to `bytes`; false, with errno
// set, when a read fails.
bool ReadAll(int fd, std::string& bytes);

}  // namespace dwg
