#pragma once

// A record log's lines wherever they are: kept as text (KeptLogLines), or
// read again from the drawing's file as they are asked for (RecordLogFile).

#include <cstdint>
#include <optional>
#include <string_view>

#include "scanner/byte_lines.h"
#include "scanner/byte_sink.h"
#include "scanner/failure.h"

namespace dwg {

class LogLines {
 public:
  virtual ~LogLines() = default;
  virtual std::uint64_t size() const = 0;
  // The line without its line end, valid until the next call. Never throws:
  // a line that cannot be had is empty, and Problem() says why.
  virtual std::string_view Line(std::uint64_t line) const = 0;
  // Every line followed by CR LF, the scan's bytes; throws what stops it.
  virtual void Write(ByteSink& sink) const = 0;
  // The longest line (the first of them) and its bytes; nothing without lines.
  virtual std::optional<std::uint64_t> LongestLine() const = 0;
  virtual std::size_t LongestBytes() const = 0;
  // Why a line came back empty, once one has: the file it is read from
  // changed or could not be read. Nothing for a log kept as text.
  virtual std::optional<Failure> Problem() const { return std::nullopt; }
};

// The lines of a log kept as text, which lives as long as this.
class KeptLogLines final : public LogLines {
 public:
  explicit KeptLogLines(const ByteLines& lines) : lines_(lines) {}
  std::uint64_t size() const override { return lines_.size(); }
  std::string_view Line(std::uint64_t line) const override {
    return line < lines_.size() ? lines_[static_cast<std::size_t>(line)] : std::string_view();
  }
  void Write(ByteSink& sink) const override { WriteLines(lines_, sink); }
  std::optional<std::uint64_t> LongestLine() const override {
    if (lines_.empty()) return std::nullopt;
    return lines_.LongestLine();
  }
  std::size_t LongestBytes() const override { return lines_.empty() ? 0 : lines_.LongestBytes(); }

 private:
  const ByteLines& lines_;
};

}  // namespace dwg
