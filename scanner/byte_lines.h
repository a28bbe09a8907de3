#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/byte_sink.h"

namespace dwg {

// Every text file ends its lines this way.
inline constexpr std::string_view kLineEnd = "\r\n";

// An ordered list of 8-bit text lines, kept in one buffer so that millions of
// short lines cost no allocation each. A line may hold any byte, CR and LF
// included; the list, not the bytes, says where lines end.
//
// The buffer keeps each line followed by CR LF, the line end of every text
// file written, so that writing the lines out is a single copy.
class ByteLines {
 public:
  class Builder;

  void Add(std::string_view line);
  void Clear();
  // Room for about this many bytes and lines, to spare regrowing a large list.
  void Reserve(std::size_t bytes, std::size_t lines);

  // While a drain is set, complete lines go to it in large pieces and the list
  // forgets them: for writing a list too large to keep while it is made.
  // Setting another drain (or none) first writes out what is left; a drain
  // that fails throws from here, or from the Builder that starts a line.
  void DrainInto(ByteSink* drain);
  // Lets go of the drain without writing to it, and forgets the lines meant
  // for it (they stay counted): after a failure, when they have nowhere to
  // go. A drain whose write fails is let go of this way before the throw.
  void StopDraining() noexcept;

  // A list that only counts: its lines are numbered but never formatted or
  // kept, for a scan whose log nobody reads but whose line numbers still
  // matter (the report's findings point into the log). A Clear() keeps the
  // mode. The formats ask CountsOnly() and call CountLines() instead.
  void CountOnly(bool countOnly) { countOnly_ = countOnly; }
  bool CountsOnly() const { return countOnly_; }
  void CountLines(std::size_t lines) { drainedLines_ += lines; }

  std::size_t size() const { return ends_.size(); }
  // Lines added since the last Clear(), those drained or only counted included.
  std::size_t TotalLines() const { return drainedLines_ + ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // The line without its line end.
  std::string_view operator[](std::size_t index) const;
  // Bytes of all lines, without line ends.
  std::size_t ByteCount() const { return bytes_.size() - kLineEnd.size() * ends_.size(); }
  // Every line followed by CR LF.
  std::string_view TextWithLineEnds() const { return bytes_; }

  std::vector<std::string> ToVector() const;

  // The longest line added since the last Clear() (the first of them, also
  // among those drained) and its bytes; nothing before the first line.
  std::optional<std::size_t> LongestLine() const { return longestLine_; }
  std::size_t LongestBytes() const { return longestBytes_; }

 private:
  void Drain();
  void Forget();  // the lines, not what is counted of them

  std::string bytes_;
  std::vector<std::size_t> ends_;  ///< where each line's text ends in bytes_
  ByteSink* drain_ = nullptr;
  std::size_t drainedLines_ = 0;
  bool countOnly_ = false;
  std::optional<std::size_t> longestLine_;
  std::size_t longestBytes_ = 0;
};

// Appends one line piece by piece; the line ends when the builder goes out of
// scope. Pieces gather in a small local buffer first: one append to the list
// per line is much cheaper than one per piece. Ending the line never throws:
// the list keeps room for the last piece and the line end while a builder is
// open, and a drain is written when the next line starts, not when one ends.
class ByteLines::Builder {
 public:
  explicit Builder(ByteLines& lines);
  ~Builder();
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  Builder& operator<<(std::string_view text);
  Builder& operator<<(char c) {
    if (used_ == sizeof buffer_) Flush();
    buffer_[used_++] = c;
    return *this;
  }
  Builder& operator<<(std::int32_t value);
  // printf "%<width>d": right-aligned with spaces, never cut.
  Builder& Padded(std::int32_t value, int width);
  // printf "%<width>X": upper-case digits, right-aligned with spaces.
  Builder& Hex(std::uint32_t value, int width = 0);
  // Each byte in upper-case hexadecimal followed by one space ("%X ").
  Builder& HexBytes(std::span<const std::uint8_t> bytes);

 private:
  void Flush();
  void KeepRoomForTheEnd();  // so that the destructor never allocates
  char* Room(std::size_t bytes);  // at least `bytes` free in the buffer
  Builder& RightAligned(std::string_view digits, int width);  // spaces before, up to `width`

  ByteLines& lines_;
  char buffer_[256];
  std::size_t used_ = 0;
};

using RecordLog = ByteLines;

// Writes every line followed by CR LF.
inline void WriteLines(const ByteLines& lines, ByteSink& sink) { sink.Write(lines.TextWithLineEnds()); }

}  // namespace dwg
