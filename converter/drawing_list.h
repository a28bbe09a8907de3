#pragma once

// Drawings named in a list rather than on the command line: a file, or
// standard input, of names one per line, or separated by NUL bytes (as
// `find -print0` writes them). Names are bytes, taken as they stand.

#include <cstddef>
#include <string>
#include <vector>

namespace dwg {

// How long a list may be: far past any archive (100,000 drawings take a few
// MiB), short of what would take all memory, as an endless source (a
// mistyped /dev/zero, `yes`) would.
inline constexpr std::size_t kMaxListBytes = std::size_t{256} << 20;
inline constexpr std::size_t kMaxListNames = 1000000;

// The names in `bytes`: separated by NUL when `nulSeparated`, else by line
// ends (LF, or CR LF). Empty names (a blank line, a last separator) are
// none. Throws a Failure (BadRequest, "list too long") past kMaxListNames.
std::vector<std::string> SplitDrawingList(const std::string& bytes, bool nulSeparated);

// Reads the whole list from `listFile` ("-": standard input). Throws a
// Failure (Cannot open file, Cannot read file) naming it, or "list too
// long" past kMaxListBytes.
std::string ReadDrawingList(const std::string& listFile);

}  // namespace dwg
