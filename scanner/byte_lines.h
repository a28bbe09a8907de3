#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dwg {

// An ordered list of 8-bit text lines without line ends, kept in one buffer so
// that millions of short lines cost no allocation each. A line may hold any
// byte, CR and LF included; the list, not the bytes, says where lines end.
class ByteLines {
 public:
  class Builder;

  void Add(std::string_view line);
  void Clear();

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](std::size_t index) const;
  std::size_t ByteCount() const { return bytes_.size(); }

  std::vector<std::string> ToVector() const;

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;
};

// Appends one line piece by piece; the line ends when the builder goes out of scope.
class ByteLines::Builder {
 public:
  explicit Builder(ByteLines& lines);
  ~Builder() { lines_.ends_.push_back(lines_.bytes_.size()); }  // capacity reserved up front
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;

  Builder& operator<<(std::string_view text) {
    out_.append(text);
    return *this;
  }
  Builder& operator<<(char c) {
    out_.push_back(c);
    return *this;
  }
  Builder& operator<<(std::int32_t value);
  Builder& Padded(std::int32_t value, int width);
  Builder& Hex(std::uint32_t value, int width = 0);

 private:
  ByteLines& lines_;
  std::string& out_;
};

using RecordLog = ByteLines;

}  // namespace dwg
