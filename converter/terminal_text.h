#pragma once

#include <string>

namespace dwg {

// A message for a terminal: control bytes (ESC, CR, LF, ..., and the C1
// controls written in UTF-8), the line and paragraph separators, the
// invisible format characters and bidi controls (U+202E would show another
// name, U+200B two names as one) and every byte that is not part of UTF-8
// (0x9B is CSI on an 8-bit terminal) shown as \xNN, so that a name can
// neither move the cursor, hide, nor fake a line. Printable UTF-8 stays.
std::string EscapedForTerminal(const std::string& text);

}  // namespace dwg
