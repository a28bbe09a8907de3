#pragma once

// Drawings named in a list rather than on the command line: a file, or
// standard input, of names one per line, or separated by NUL bytes (as
// `find -print0` writes them). Names are bytes, taken as they stand.

#include <string>
#include <vector>

namespace dwg {

// The names in `bytes`: separated by NUL when `nulSeparated`, else by line
// ends (LF, or CR LF). Empty names (a blank line, a last separator) are
// none.
std::vector<std::string> SplitDrawingList(const std::string& bytes, bool nulSeparated);

// Reads the whole list from `listFile` ("-": standard input). Throws a
// Failure (Cannot open file, Cannot read file) naming it.
std::string ReadDrawingList(const std::string& listFile);

}  // namespace dwg
