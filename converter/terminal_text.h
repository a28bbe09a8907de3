#pragma once

#include <string>

namespace dwg {

// A message for a terminal: control bytes (ESC, CR, LF, ..., and the C1
// controls written in UTF-8) in names shown as \xNN, so that a name can
// neither move the cursor nor fake a line. Other bytes stay as they are: a
// name that is not UTF-8 keeps its bytes.
std::string EscapedForTerminal(const std::string& text);

}  // namespace dwg
