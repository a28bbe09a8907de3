/*
 * Maps log lines to text box blocks and back, by walking a sparse, ascending list of only the
 * lines that break, each with the running total of extra blocks.
 */
#include "windows/log_blocks.h"

namespace dwg {

void LogBlocks::AddLine(std::uint64_t line, std::string_view bytes, bool broken) {
  // Moving the object out empties the list but leaves the old total behind.
  if (extra_.empty()) extraTotal_ = 0;
  std::uint64_t breaks = 0;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const bool crLf = k + 1 < bytes.size() ? bytes[k + 1] == '\n' : broken;
    if (bytes[k] == '\n' || (bytes[k] == '\r' && !crLf)) ++breaks;
  }
  if (breaks) extra_.emplace_back(line, extraTotal_ += breaks);
}

std::optional<std::uint64_t> LogBlocks::LineOfBlock(int block, std::uint64_t totalLines) const {
  if (block < 0) return std::nullopt;
  const auto target = static_cast<std::uint64_t>(block);
  // Each entry moves every later log line down by its own extra blocks.
  std::uint64_t shift = 0;
  for (const auto& [logLine, extraSoFar] : extra_) {
    const std::uint64_t firstBlock = logLine + shift;
    if (target < firstBlock) break;
    if (target <= logLine + extraSoFar) return logLine;  // one of this line's own blocks
    shift = extraSoFar;
  }
  const std::uint64_t line = target - shift;
  return line < totalLines ? std::optional<std::uint64_t>(line) : std::nullopt;
}

int LogBlocks::BlockOfLine(std::uint64_t line) const {
  std::uint64_t shift = 0;
  for (const auto& [logLine, extraSoFar] : extra_) {
    // A line's own extra blocks follow its first, so its entry is left out.
    if (logLine >= line) break;
    shift = extraSoFar;
  }
  return static_cast<int>(line + shift);
}

}  // namespace dwg
