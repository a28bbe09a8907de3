/*
 * Joins the fixed-size chunks of a text record into one string, each chunk cut at its first zero
 * byte. Append gathers the raw bytes in both modes, and in PrintableLimited also fills the fixed
 * buffer that Text() then reads. Reset must come before each new text, since Append continues
 * whatever is held.
 */
#include "scanner/text_assembly.h"

#include <algorithm>
#include <cstring>

namespace dwg {

std::span<const std::uint8_t> ChunkContribution(TextChunk chunk) {
  const auto end = std::find(chunk.begin(), chunk.end(), std::uint8_t{0});
  return chunk.first(static_cast<std::size_t>(end - chunk.begin()));
}

void AppendTextChunk(TextBuffer& buffer, TextChunk chunk) {
  constexpr std::size_t kLast = std::tuple_size_v<TextBuffer> - 1;  // 255: always stays zero
  std::size_t length = ::strnlen(buffer.data(), buffer.size());
  for (const std::uint8_t c : ChunkContribution(chunk)) {
    const char stored = (c < 0x20 || c > 0x7E) ? '?' : static_cast<char>(c);
    if (length < kLast) buffer[length] = stored;
    ++length;
  }
  // A full buffer needs no terminator here: byte 255, zeroed by Reset, is never written and ends
  // the text.
  if (length < kLast) buffer[length] = '\0';
}

TextAssembler::TextAssembler(TextAssembly assembly) : assembly_(assembly) { Reset(); }

void TextAssembler::Reset() {
  raw_.clear();
  buffer_.front() = '\0';
  buffer_.back() = '\0';
  altered_ = false;
}

std::string TextAssembler::TakeText() {
  if (assembly_ == TextAssembly::PrintableLimited) return Text();
  return std::move(raw_);
}

void TextAssembler::Append(TextChunk chunk) {
  const auto bytes = ChunkContribution(chunk);
  raw_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (assembly_ == TextAssembly::PrintableLimited) {
    AppendTextChunk(buffer_, chunk);
    // 256 raw bytes, such as 16 full chunks, are one more than the buffer keeps, so the last was
    // dropped.
    altered_ = altered_ || raw_.size() >= std::tuple_size_v<TextBuffer> ||
               std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t c) { return c < 0x20 || c > 0x7E; });
  }
}

std::string TextAssembler::Text() const {
  if (assembly_ == TextAssembly::PrintableLimited) {
    return std::string(buffer_.data(), ::strnlen(buffer_.data(), buffer_.size()));
  }
  return raw_;
}

}  // namespace dwg
