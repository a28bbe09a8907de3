#pragma once

// JSON string literals, written the one way the system's JSON outputs write
// them: quotes, backslashes and control characters escaped. For a file read
// as JSON (the report) the short forms \b \f \n \r \t; for a page's script
// (the archive index's data) every control character as \u00XX and also '<',
// '>', '&' and the line separators U+2028 and U+2029, so that no text can end
// the script or one of its lines.

#include <string>
#include <string_view>

namespace dwg {

enum class JsonFor { File, Script };

// Appends `utf8` as a JSON string literal, quotes included.
void AppendJsonString(std::string& out, std::string_view utf8, JsonFor use);

}  // namespace dwg
