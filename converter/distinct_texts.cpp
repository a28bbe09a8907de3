/*
 * Numbers texts through an open-addressing hash table: Number probes slots_ from the hash onwards
 * and either finds the text or appends it to bytes_, ends_ and hashes_, which share one index,
 * while Grow rebuilds slots_ from the kept hashes.
 */
#include "converter/distinct_texts.h"

namespace dwg {

DistinctTexts::DistinctTexts(std::size_t expected) {
  // A power of two, so that hash & mask wraps around the table; 100 expected texts get 256 slots.
  std::size_t slots = 16;
  while (slots < 2 * expected) slots *= 2;
  slots_.assign(slots, 0);
  ends_.reserve(expected);
  hashes_.reserve(expected);
}

std::string_view DistinctTexts::Text(std::uint32_t number) const {
  const std::size_t begin = number == 0 ? 0 : ends_[number - 1];
  // The view points into bytes_, so a text added later may leave it dangling.
  return std::string_view(bytes_).substr(begin, ends_[number] - begin);
}

std::uint32_t DistinctTexts::Number(std::string_view text, std::size_t hash) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint32_t slot = slots_[at];
    if (slot == 0) {
      const auto number = static_cast<std::uint32_t>(hashes_.size());
      bytes_.append(text);
      ends_.push_back(bytes_.size());
      hashes_.push_back(hash);
      slots_[at] = number + 1;
      // At most half full: a miss ends within a few slots.
      if (2 * hashes_.size() > slots_.size()) Grow();
      return number;
    }
    if (hashes_[slot - 1] == hash && Text(slot - 1) == text) return slot - 1;
  }
}

void DistinctTexts::Grow() {
  slots_.assign(2 * slots_.size(), 0);
  const std::size_t mask = slots_.size() - 1;
  for (std::uint32_t number = 0; number < hashes_.size(); ++number) {
    std::size_t at = hashes_[number] & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = number + 1;
  }
}

}  // namespace dwg
