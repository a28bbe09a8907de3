#pragma once

// Where a text lies in a buffer of texts kept one after another (the
// decoded elements'): 48 bits of offset, which no
// buffer reaches (256 TiB), and 16 of length (a text record holds at most
// 255 blocks), in two 32-bit halves so that the records holding a place stay
// as small as with 32-bit offsets. 32-bit offsets wrapped past 4 GiB of
// text, and later texts showed the bytes of earlier ones.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace dwg {

class TextPlace {
 public:
  static constexpr std::uint64_t kMaxBegin = (std::uint64_t{1} << 48) - 1;
  static constexpr std::size_t kMaxLength = 0xFFFF;

  TextPlace() = default;
  // Throws std::length_error for a place past those limits.
  static TextPlace At(std::uint64_t begin, std::size_t length) {
    if (begin > kMaxBegin || length > kMaxLength) throw std::length_error("text place out of range");
    TextPlace place;
    place.low_ = static_cast<std::uint32_t>(begin);
    place.high_ = static_cast<std::uint32_t>(begin >> 32) | static_cast<std::uint32_t>(length) << 16;
    return place;
  }

  std::uint64_t Begin() const { return std::uint64_t{high_ & 0xFFFF} << 32 | low_; }
  std::size_t Length() const { return high_ >> 16; }
  // The text in `texts`, the buffer the place was taken in.
  std::string_view In(std::string_view texts) const {
    return texts.substr(static_cast<std::size_t>(Begin()), Length());
  }

 private:
  std::uint32_t low_ = 0;
  std::uint32_t high_ = 0;
};

}  // namespace dwg
