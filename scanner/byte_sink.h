#pragma once

#include <string>
#include <string_view>

namespace dwg {

// Where an output's bytes go: a file being saved, or a string in tests.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Bytes made for what they tell (a count, a longest line) and kept nowhere.
class NullSink final : public ByteSink {
 public:
  void Write(std::string_view) override {}
};

class StringSink final : public ByteSink {
 public:
  void Write(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

}  // namespace dwg
