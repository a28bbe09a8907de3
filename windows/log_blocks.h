#pragma once

// Where the record log's lines are in the text box: a Tarnwick text holding
// CR or LF bytes takes more than one of the box's lines (blocks), and every
// later log line moves down by those. Plain values; the main window links
// the log and the picture through it.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace dwg {

class LogBlocks {
 public:
  void Clear() {
    extra_.clear();
    extraTotal_ = 0;
  }
  // Log line `line` (added in order) breaks into this many more blocks:
  // the box breaks a line at LF, at CR, and once at CR LF. `broken`: a line
  // break follows it in the box (every line but the last), which a CR at
  // its end meets as CR LF, one break.
  void AddLine(std::uint64_t line, std::string_view bytes, bool broken);

  // The log line that block `block` shows, where it shows one of `totalLines`.
  std::optional<std::uint64_t> LineOfBlock(int block, std::uint64_t totalLines) const;
  // The first block of log line `line`.
  int BlockOfLine(std::uint64_t line) const;

 private:
  std::uint64_t extraTotal_ = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> extra_;  ///< log line, extra blocks up to and with it
};

}  // namespace dwg
