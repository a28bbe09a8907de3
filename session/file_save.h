#pragma once

#include <functional>
#include <string>

#include "scanner/byte_sink.h"

namespace dwg {

// Saves a file without ever leaving it half written: the content goes to a
// temporary file beside the target, which replaces the target only once every
// byte has been written, checked and synced. The name is used as the bytes
// given; a save through a symbolic link replaces the file the link points to.
// A name that exists and is not a regular file (a device, a FIFO) is written
// directly and never replaced.
//
// Throws CommandError "Cannot create file <name>" when the name cannot be
// written (missing folder, read-only file, a folder, a name too long), and
// "Stream write error" when writing fails, up to the very last byte; the
// previous file then stays exactly as it was and no temporary file is left.
void SaveFile(const std::string& fileName, const std::function<void(ByteSink&)>& writeContent);

}  // namespace dwg
