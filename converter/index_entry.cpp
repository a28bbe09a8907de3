/*
 * Turns raw bytes of names and text into UTF-8, back into Latin-1, and into percent-escaped links.
 * The functions share no state; LinkInOutDir joins a path and leaves its escaping to LinkOfPath.
 */
#include "converter/index_entry.h"

#include <cstdio>
#include <filesystem>

#include "scanner/text_policy.h"
#include "scanner/utf8.h"

namespace dwg {

std::string AsUtf8(std::string_view bytes) {
  if (IsUtf8(bytes)) return std::string(bytes);
  std::string text;
  // Each byte becomes the code point of the same value, which is how Latin-1 reads.
  for (const char c : bytes) AppendUtf8(text, static_cast<unsigned char>(c));
  return text;
}

std::optional<std::string> Latin1Of(std::string_view utf8, std::optional<char> past) {
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length = Utf8SequenceLength(utf8.substr(i));
    if (length == 0) return std::nullopt;
    char32_t c = static_cast<unsigned char>(utf8[i]);
    if (length > 1) {
      // Keeps the lead byte's payload bits: for C3 A9, C3 & 1F is 3, then 3 << 6 | 29 gives E9.
      c &= 0x3Fu >> (length - 1);
      for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    if (c > 0xFF && !past) return std::nullopt;
    // One byte per character, so `past` stands once for a whole sequence.
    bytes += c <= 0xFF ? static_cast<char>(c) : *past;
    i += length;
  }
  return bytes;
}

std::string TextCharacters(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (HowTextByteShows(byte)) {
      case TextByteShown::Nothing: break;
      case TextByteShown::Box: AppendUtf8(text, U'\uFFFD'); break;
      default: AppendUtf8(text, byte);
    }
  }
  return text;
}

std::string LinkOfPath(std::string_view path) {
  std::string link;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-' ||
        byte == '.' || byte == '_' || byte == '~' || byte == '/') {
      link += c;
    } else {
      char escaped[4];
      // The unsigned byte keeps this to three characters and the terminator: E9 gives "%E9".
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      link += escaped;
    }
  }
  return link;
}

std::string LinkInOutDir(const std::string& folder, const std::string& file) {
  std::string path;
  // "a/b" gives "a/b/"; an empty folder adds nothing, leaving the bare file name.
  for (const std::filesystem::path& part : std::filesystem::path(folder)) path += part.string() + "/";
  return LinkOfPath(path + std::filesystem::path(file).filename().string());
}

}  // namespace dwg
