#include "converter/terminal_text.h"

#include <cstdio>
#include <string_view>

#include "scanner/utf8.h"

namespace dwg {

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
    const auto byte = static_cast<unsigned char>(all[i]);
    const std::size_t length = Utf8SequenceLength(all.substr(i));
    const auto second = length >= 2 ? static_cast<unsigned char>(all[i + 1]) : 0;
    const auto third = length == 3 ? static_cast<unsigned char>(all[i + 2]) : 0;
    // Controls (C0, DEL, and C1 such as CSI written in UTF-8), the marks and
    // overrides that turn text around (U+200E-U+200F, U+202A-U+202E,
    // U+2066-U+2069: a name could show another name), and bytes that are no
    // UTF-8 at all (an 8-bit terminal takes 0x9B for CSI): escaped.
    const bool bidi = byte == 0xE2 && ((second == 0x80 && (third == 0x8E || third == 0x8F ||
                                                           (third >= 0xAA && third <= 0xAE))) ||
                                       (second == 0x81 && third >= 0xA6 && third <= 0xA9));
    const bool control =
        byte < 0x20 || byte == 0x7F || (length == 2 && byte == 0xC2 && second >= 0x80 && second <= 0x9F) || bidi;
    if (length == 0 || control) {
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
