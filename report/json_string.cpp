/*
 * Builds the literal in one pass over the bytes, appending to whatever `out` already holds. UTF-8
 * is not checked: bytes from 0x80 up are copied as they are, apart from the two line separators in
 * script use.
 */
#include "report/json_string.h"

#include <cstdio>

namespace dwg {

void AppendJsonString(std::string& out, std::string_view utf8, JsonFor use) {
  const bool script = use == JsonFor::Script;
  out += '"';
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      continue;
    }
    if (!script) {
      switch (c) {
        case '\b': out += "\\b"; continue;
        case '\f': out += "\\f"; continue;
        case '\n': out += "\\n"; continue;
        case '\r': out += "\\r"; continue;
        case '\t': out += "\\t"; continue;
        default: break;
      }
    }
    if (c < 0x20 || (script && (c == '<' || c == '>' || c == '&'))) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else if (script && c == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(utf8[i + 2]) == 0xA8 || static_cast<unsigned char>(utf8[i + 2]) == 0xA9)) {
      // U+2028 is E2 80 A8 in UTF-8: two bytes are skipped here, the third by the loop.
      out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

}  // namespace dwg
