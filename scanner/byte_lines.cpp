#include "scanner/byte_lines.h"

#include "scanner/decimal_text.h"

namespace dwg {

void ByteLines::Add(std::string_view line) { Builder(*this) << line; }

void ByteLines::Clear() {
  bytes_.clear();
  ends_.clear();
}

std::string_view ByteLines::operator[](std::size_t index) const {
  const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(bytes_).substr(begin, ends_[index] - begin);
}

std::vector<std::string> ByteLines::ToVector() const {
  std::vector<std::string> lines;
  lines.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) lines.emplace_back((*this)[i]);
  return lines;
}

ByteLines::Builder::Builder(ByteLines& lines) : lines_(lines), out_(lines.bytes_) {
  // Grow here, so that the destructor's push_back never allocates.
  auto& ends = lines_.ends_;
  if (ends.size() == ends.capacity()) ends.reserve(ends.capacity() * 2 + 64);
}

ByteLines::Builder& ByteLines::Builder::operator<<(std::int32_t value) {
  AppendDecimal(out_, value);
  return *this;
}

ByteLines::Builder& ByteLines::Builder::Padded(std::int32_t value, int width) {
  AppendPaddedDecimal(out_, value, width);
  return *this;
}

ByteLines::Builder& ByteLines::Builder::Hex(std::uint32_t value, int width) {
  AppendHex(out_, value, width);
  return *this;
}

}  // namespace dwg
