#include "converter/terminal_text.h"

#include <cstdio>
#include <string_view>

#include "scanner/utf8.h"

namespace dwg {
namespace {

// The code point of a whole UTF-8 sequence of `length` bytes.
char32_t CodePointOf(std::string_view sequence, std::size_t length) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(sequence[k]); };
  switch (length) {
    case 1: return byte(0);
    case 2: return (char32_t{byte(0) & 0x1Fu} << 6) | (byte(1) & 0x3Fu);
    case 3: return (char32_t{byte(0) & 0x0Fu} << 12) | (char32_t{byte(1) & 0x3Fu} << 6) | (byte(2) & 0x3Fu);
    default:
      return (char32_t{byte(0) & 0x07u} << 18) | (char32_t{byte(1) & 0x3Fu} << 12) | (char32_t{byte(2) & 0x3Fu} << 6) |
             (byte(3) & 0x3Fu);
  }
}

// Characters a terminal shows as nothing, or that move what follows: the
// controls (C0, DEL, C1 such as CSI written in UTF-8), the line and
// paragraph separators, the format characters (bidi marks, embeddings,
// overrides and isolates among them) and the other characters Unicode says
// are ignored by default (variation selectors, the Hangul fillers): a name
// could show another name, or two names one ("a\u200bb" shows as "ab").
bool ShownAsNothing(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  static constexpr struct {
    char32_t first, last;
  } kRanges[] = {
      {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
      {0x070F, 0x070F},   {0x115F, 0x1160},   {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},
      {0x2028, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
      {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},   {0x110BD, 0x110BD}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0000, 0xE0FFF},
  };
  for (const auto& range : kRanges) {
    if (c >= range.first && c <= range.last) return true;
  }
  return false;
}

}  // namespace

std::string EscapedForTerminal(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const auto escape = [&out](unsigned char byte) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out += escaped;
  };
  const std::string_view all(text);
  for (std::size_t i = 0; i < all.size();) {
    const std::size_t length = Utf8SequenceLength(all.substr(i));
    // What shows as nothing or moves what follows, and bytes that are no
    // UTF-8 at all (an 8-bit terminal takes 0x9B for CSI): escaped.
    if (length == 0 || ShownAsNothing(CodePointOf(all.substr(i), length))) {
      for (std::size_t k = 0; k < std::max<std::size_t>(length, 1); ++k) escape(static_cast<unsigned char>(all[i + k]));
      i += std::max<std::size_t>(length, 1);
    } else {
      out.append(all.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace dwg
