#pragma once

#include <string>
#include <string_view>

#include "scanner/byte_lines.h"

namespace dwg {

// Every text file ends its lines this way.
inline constexpr std::string_view kLineEnd = "\r\n";

// Where an output's bytes go: a file being saved, or a string in tests.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

class StringSink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

// Writes every line followed by CR LF, in large pieces.
void WriteLines(const ByteLines& lines, ByteSink& sink);

}  // namespace dwg
