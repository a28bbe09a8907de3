#pragma once

// Drawings named in a list rather than on the command line: a file, or
// standard input, of names one per line, or separated by NUL bytes (as
// `find -print0` writes them). Names are bytes, taken as they stand.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dwg {

// How long a list may be: far past any archive (100,000 drawings take a few
// MiB), short of what would take all memory, as an endless source (a
// mistyped /dev/zero, `yes`) would.
inline constexpr std::size_t kMaxListBytes = std::size_t{256} << 20;
inline constexpr std::size_t kMaxListNames = 1000000;

// The names of a list as its bytes come, a piece at a time: separated by NUL
// when `nulSeparated`, else by line ends (LF, or CR LF). Empty names (a blank
// line, a last separator) are none. Only the names are kept, never the
// list's bytes. Throws a Failure (BadRequest, "list too long") past
// kMaxListNames names or kMaxListBytes bytes.
class DrawingListNames {
 public:
  explicit DrawingListNames(bool nulSeparated) : separator_(nulSeparated ? '\0' : '\n') {}
  void Add(std::string_view piece);
  // The names, once every piece is in.
  std::vector<std::string> Finish();

 private:
  void EndName();

  char separator_;
  std::size_t bytes_ = 0;
  std::string name_;  ///< the name being read
  std::vector<std::string> names_;
};

// Reads the names of the list `listFile` ("-": standard input) as it is
// read. Throws a Failure (Cannot open file, Cannot read file) naming it, or
// "list too long".
std::vector<std::string> ReadDrawingList(const std::string& listFile, bool nulSeparated);

}  // namespace dwg
