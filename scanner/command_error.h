#pragma once

#include <stdexcept>
#include <string>

namespace dwg {

// A failure the user is told about. The text is the message exactly as shown
// (the window adds the full stop); it is caught once, at the program's edge.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The drawing's own failures; the saves have theirs beside SaveFile.
inline CommandError CannotOpenFile(const std::string& name) {
  return CommandError("Cannot open file " + name);
}
inline CommandError CannotReadFile(const std::string& name) {
  return CommandError("Cannot read file " + name);
}

}  // namespace dwg
