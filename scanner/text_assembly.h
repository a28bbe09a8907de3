#pragma once

// How a text record's chunks become its text. The reader build keeps the
// printable characters only and at most 255 of them, through a fixed buffer;
// the converter build keeps every byte and has no limit.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "scanner/drawing_layout.h"

namespace dwg {

enum class TextAssembly {
  PrintableLimited,  ///< Quillon: bytes outside 0x20..0x7E become "?", first 255 kept
  RawBytes,          ///< Tarnwick: bytes unchanged, no limit
};

using TextChunk = std::span<const std::uint8_t, layout::kBlockSize>;
using TextBuffer = std::array<char, 256>;

// The bytes a chunk contributes: up to its first zero byte, at most all 16.
std::span<const std::uint8_t> ChunkContribution(TextChunk chunk);

// Appends one chunk to a zero-terminated TextBuffer, replacing unprintable
// bytes by "?" and dropping whatever passes the 255th character.
void AppendTextChunk(TextBuffer& buffer, TextChunk chunk);

// Joins the chunks of one text record in the chosen way.
class TextAssembler {
 public:
  explicit TextAssembler(TextAssembly assembly);
  // Ready for another text: the assembler is kept from text to text, with
  // its room.
  void Reset();
  void Append(TextChunk chunk);
  std::string Text() const;
  // Text(), moved out where it can be (the raw bytes; Source() is then
  // empty, as it is not needed: nothing was altered).
  std::string TakeText();
  // The chunks' bytes joined, each up to its first zero byte, and whether
  // Text() differs from them (a replaced byte, a cut at 255 characters).
  const std::string& Source() const { return raw_; }
  bool Altered() const { return altered_; }

 private:
  TextAssembly assembly_;
  TextBuffer buffer_;    // PrintableLimited: zero-terminated, its last byte always zero
  std::string raw_;      // every build: the bytes as read
  bool altered_ = false;
};

}  // namespace dwg
