#pragma once

#include <string>
#include <utility>

#include "file_safety/file_save.h"

namespace dwg {

// Runs the save of one output; its write error names the output, as a run
// that writes several must (the windows keep the bare message: they save one).
template <typename Save>
void SaveNamed(const std::string& fileName, Save&& save) {
  try {
    std::forward<Save>(save)();
  } catch (const StreamWriteFailure&) {
    throw CommandError("Stream write error in " + fileName);
  }
}

}  // namespace dwg
