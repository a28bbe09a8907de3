#pragma once

// Number formatting for every text output: plain decimal with a leading minus,
// fixed-width right-aligned fields, upper-case hexadecimal. No locale is involved.

#include <charconv>
#include <cstdint>
#include <string>

namespace dwg {

inline void AppendDecimal(std::string& out, std::int64_t value) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// printf "%<width>d": right-aligned with spaces, never truncated.
inline void AppendPaddedDecimal(std::string& out, std::int64_t value, int width) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  const int length = static_cast<int>(end - digits);
  if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
  out.append(digits, end);
}

// printf "%X" with an optional width: upper-case digits, no leading zeros.
inline void AppendHex(std::string& out, std::uint32_t value, int width = 0) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  char digits[8];
  int length = 0;
  do {
    digits[7 - length++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  if (length < width) out.append(static_cast<std::size_t>(width - length), ' ');
  out.append(digits + 8 - length, static_cast<std::size_t>(length));
}

}  // namespace dwg
