/*
 * Stores the items as flat records, with their text bytes joined in one string, and folds each
 * value into a 128-bit digest as it arrives. The digest depends on the order of the calls, so the
 * same drawing must be fed in the same order, sheet included, to get the same one.
 */
#include "kicad/kicad_items.h"

namespace dwg {
namespace {

// Two independent 64-bit mixes (splitmix64 steps over FNV-like chaining):
// not for secrecy, only so that different drawings get different UUIDs.
std::uint64_t Step(std::uint64_t state, std::uint64_t value) {
  std::uint64_t z = state ^ (value + 0x9E3779B97F4A7C15ull + (state << 6) + (state >> 2));
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

// Assigning a fresh object resets the digest along with the items; a leftover digest would make a
// second scan differ from the first.
void KicadItems::Clear() {
  *this = KicadItems{};
}

void KicadItems::Mix(std::int64_t value) {
  high_ = Step(high_, static_cast<std::uint64_t>(value));
  // Both halves start at 0, so the low one gets an altered state and value to keep it from simply
  // repeating the high one.
  low_ = Step(low_ ^ 0x5DEECE66Dull, static_cast<std::uint64_t>(value) * 31 + 7);
}

void KicadItems::Mix(std::string_view bytes) {
  // The length goes in first, so that zero bytes at the start of a text still count.
  Mix(static_cast<std::int64_t>(bytes.size()));
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    word = (word << 8) | static_cast<unsigned char>(bytes[i]);
    // A word is mixed in when it holds eight bytes or the text ends: 10 bytes give one word of
    // eight and one of two.
    if (i % 8 == 7 || i + 1 == bytes.size()) Mix(static_cast<std::int64_t>(word)), word = 0;
  }
}

void KicadItems::SetSheet(const SheetSize& sheet) {
  sheet_ = sheet;
  Mix(sheet.x);
  Mix(sheet.y);
}

void KicadItems::AddLine(std::int32_t recordIndex, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy) {
  items_.push_back({.kind = KicadItem::Kind::Line, .recordIndex = recordIndex, .x = x, .y = y, .a = dx, .b = dy});
  // The leading 1 marks the kind, as 2 and 3 do below, so a line and an outline with equal numbers
  // give different digests.
  for (const std::int64_t v : {1, recordIndex, x, y, dx, dy}) Mix(v);
}

void KicadItems::AddOutline(std::int32_t recordIndex, std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height) {
  items_.push_back({.kind = KicadItem::Kind::Outline, .recordIndex = recordIndex, .x = x, .y = y, .a = width,
                    .b = height});
  for (const std::int64_t v : {2, recordIndex, x, y, width, height}) Mix(v);
}

void KicadItems::AddText(std::int32_t recordIndex, std::int32_t x, std::int32_t y, std::int32_t height,
                         std::int32_t rotation, std::string_view text) {
  // The place must be taken before the append, while the size of texts_ is still the offset where
  // this text will begin.
  items_.push_back({.kind = KicadItem::Kind::Text, .recordIndex = recordIndex, .x = x, .y = y, .a = height,
                    .b = rotation, .text = TextPlace::At(texts_.size(), text.size())});
  texts_.append(text);
  for (const std::int64_t v : {3, recordIndex, x, y, height, rotation}) Mix(v);
  Mix(text);
}

}  // namespace dwg
