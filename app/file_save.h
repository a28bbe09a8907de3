#pragma once

#include <functional>
#include <string>

#include "scanner/byte_sink.h"

namespace dwg {

// Saves a file without ever leaving it half written: the content goes to a
// temporary file beside the target, which replaces the target only once every
// byte is written and the file is closed. A name that exists and is not a
// regular file (a device, a FIFO) is written directly and never replaced.
//
// Throws CommandError "Cannot create file <name>" when the name cannot be
// written (missing folder, read-only file, a folder), and "Stream write error"
// when writing fails part-way; the previous file then stays as it was.
void SaveFile(const std::string& fileName, const std::function<void(ByteSink&)>& writeContent);

}  // namespace dwg
