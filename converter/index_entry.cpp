#include "converter/index_entry.h"

#include <cstdio>
#include <filesystem>

#include "scanner/text_policy.h"
#include "scanner/utf8.h"

namespace dwg {

std::string AsUtf8(std::string_view bytes) {
  if (IsUtf8(bytes)) return std::string(bytes);
  std::string text;
  for (const char c : bytes) AppendUtf8(text, static_cast<unsigned char>(c));
  return text;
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
      std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
      link += escaped;
    }
  }
  return link;
}

std::string LinkInOutDir(const std::string& folder, const std::string& file) {
  std::string path;
  for (const std::filesystem::path& part : std::filesystem::path(folder)) path += part.string() + "/";
  return LinkOfPath(path + std::filesystem::path(file).filename().string());
}

}  // namespace dwg
