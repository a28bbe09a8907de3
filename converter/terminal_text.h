#pragma once

#include <string>

namespace dwg {

// A message for a terminal: control bytes (ESC, CR, LF, ..., and the C1
// controls written in UTF-8), the bidi controls (U+202E would show another
// name) and every byte that is not part of UTF-8 (0x9B is CSI on an 8-bit
// terminal) shown as \xNN, so that a name can neither move the cursor nor
// fake a line. Printable UTF-8 stays as it is.
std::string EscapedForTerminal(const std::string& text);

}  // namespace dwg
