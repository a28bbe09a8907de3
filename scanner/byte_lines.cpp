/*
 * Stores lines back to back in one byte string, each followed by the line end, with `ends_` giving
 * where each line's text stops. A Builder collects a line through a small buffer and commits it in
 * its destructor, so one Builder at a time may work on a list. With a drain set, a full list is
 * written out and emptied when the next line begins, so the drain receives whole lines. The line
 * count and the longest line carry on across drains.
 */
#include "scanner/byte_lines.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace dwg {
namespace {

// Hexadecimal output uses the upper-case digits.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// A drained list writes out once it holds this much.
constexpr std::size_t kDrainBytes = 1 << 20;

}  // namespace

// The temporary Builder dies at the end of the statement, and that commits the line.
void ByteLines::Add(std::string_view line) { Builder(*this) << line; }

void ByteLines::Clear() {
  Forget();
  drainedLines_ = 0;
  longestLine_.reset();
  longestBytes_ = 0;
}

void ByteLines::Forget() {
  bytes_.clear();
  ends_.clear();
}

void ByteLines::Reserve(std::size_t bytes, std::size_t lines) {
  if (drain_ || countOnly_) return;  // never holds more than a piece, or nothing
  bytes_.reserve(bytes + lines * kLineEnd.size());
  ends_.reserve(lines);
}

void ByteLines::DrainInto(ByteSink* drain) {
  // Lines still held go to the old drain first. If that write fails, the exception leaves before
  // the new drain is set. Lines held without a drain stay, and go out with the new one.
  if (drain_) Drain();
  drain_ = drain;
}

void ByteLines::Drain() {
  try {
    drain_->Write(bytes_);
  } catch (...) {
    StopDraining();  // the failed drain goes now: its file is dropped with the error
    throw;
  }
  // Must come before Forget, since the total includes the lines about to be dropped.
  drainedLines_ = TotalLines();
  Forget();
}

void ByteLines::StopDraining() noexcept {
  if (!drain_) return;
  drain_ = nullptr;
  // What was meant for the drain has nowhere to go, and must not reach the
  // next one: a batch drains every drawing's log through the same list.
  drainedLines_ = TotalLines();
  Forget();
}

std::string_view ByteLines::operator[](std::size_t index) const {
  const std::size_t begin = index == 0 ? 0 : ends_[index - 1] + kLineEnd.size();
  return std::string_view(bytes_).substr(begin, ends_[index] - begin);
}

std::vector<std::string> ByteLines::ToVector() const {
  std::vector<std::string> lines;
  lines.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) lines.emplace_back((*this)[i]);
  return lines;
}

ByteLines::Builder::Builder(ByteLines& lines) : lines_(lines) {
  // Draining here, not in the destructor, lets a failed write throw to the caller; an exception
  // leaving a destructor would end the program.
  if (lines_.drain_ && lines_.bytes_.size() >= kDrainBytes) lines_.Drain();
  // Grow here, so that the destructor's push_back never allocates.
  auto& ends = lines_.ends_;
  if (ends.size() == ends.capacity()) ends.reserve(ends.capacity() * 2 + 64);
  KeepRoomForTheEnd();
}

ByteLines::Builder::~Builder() {
  ByteLines& lines = lines_;
  lines.bytes_.append(buffer_, used_);
  const std::size_t begin = lines.ends_.empty() ? 0 : lines.ends_.back() + kLineEnd.size();
  const std::size_t bytes = lines.bytes_.size() - begin;
  // A strict comparison keeps the first of equally long lines, and the optional lets an empty
  // first line count. The line's number is taken before push_back, so it counts only the lines
  // ahead of it.
  if (!lines.longestLine_ || bytes > lines.longestBytes_) {
    lines.longestLine_ = lines.TotalLines();
    lines.longestBytes_ = bytes;
  }
  lines.ends_.push_back(lines.bytes_.size());
  lines.bytes_.append(kLineEnd);
}

void ByteLines::Builder::KeepRoomForTheEnd() {
  std::string& bytes = lines_.bytes_;
  // Room for a full buffer and the line end is kept after every append, so the destructor's
  // appends need no allocation.
  const std::size_t needed = bytes.size() + sizeof buffer_ + kLineEnd.size();
  if (bytes.capacity() < needed) bytes.reserve(std::max(needed, bytes.capacity() * 2));
}

void ByteLines::Builder::Flush() {
  lines_.bytes_.append(buffer_, used_);
  used_ = 0;
  KeepRoomForTheEnd();
}

char* ByteLines::Builder::Room(std::size_t bytes) {
  // `bytes` must not exceed the buffer: Flush empties it but cannot enlarge it. The caller raises
  // `used_` by what it wrote.
  if (sizeof buffer_ - used_ < bytes) Flush();
  return buffer_ + used_;
}

ByteLines::Builder& ByteLines::Builder::operator<<(std::string_view text) {
  if (text.size() > sizeof buffer_ / 2) {
    // The buffered bytes come earlier in the line, so they must go out before the long text is
    // appended directly.
    Flush();
    lines_.bytes_.append(text);
    KeepRoomForTheEnd();
  } else {
    std::memcpy(Room(text.size()), text.data(), text.size());
    used_ += text.size();
  }
  return *this;
}

ByteLines::Builder& ByteLines::Builder::operator<<(std::int32_t value) {
  // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of room.
  char* out = Room(16);
  used_ += static_cast<std::size_t>(std::to_chars(out, out + 16, value).ptr - out);
  return *this;
}

ByteLines::Builder& ByteLines::Builder::Padded(std::int32_t value, int width) {
  char digits[16];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return RightAligned(std::string_view(digits, static_cast<std::size_t>(end - digits)), width);
}

ByteLines::Builder& ByteLines::Builder::Hex(std::uint32_t value, int width) {
  char digits[8];
  char* begin = digits + sizeof digits;
  // Digits are written backwards from the end: 500 gives 4, F, 1 and reads 1F4. The test at the
  // end lets zero yield one digit.
  do {
    *--begin = kHexDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  return RightAligned(std::string_view(begin, static_cast<std::size_t>(digits + sizeof digits - begin)), width);
}

ByteLines::Builder& ByteLines::Builder::RightAligned(std::string_view digits, int width) {
  // The comparison comes first because the unsigned subtraction would wrap. Digits wider than
  // `width` are kept whole.
  const std::size_t pad = width > static_cast<int>(digits.size()) ? static_cast<std::size_t>(width) - digits.size() : 0;
  char* out = Room(pad + digits.size());
  std::memset(out, ' ', pad);
  std::memcpy(out + pad, digits.data(), digits.size());
  used_ += pad + digits.size();
  return *this;
}

ByteLines::Builder& ByteLines::Builder::HexBytes(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    char* out = Room(3);
    // No leading zero: 0x0A gives "A " and 0x1F gives "1F ". The last byte has its space too.
    if (byte >= 0x10) *out++ = kHexDigits[byte >> 4], ++used_;
    out[0] = kHexDigits[byte & 0xF];
    out[1] = ' ';
    used_ += 2;
  }
  return *this;
}

}  // namespace dwg
