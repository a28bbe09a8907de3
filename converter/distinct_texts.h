#pragma once

// A drawing's distinct texts, numbered as first seen: the catalogue looks
// each text of a drawing up here, hundreds of thousands a second on every
// worker, so a lookup allocates nothing once the table has grown, and each
// text's hash is kept for the catalogue's own lookup of it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dwg {

// The hash every table of texts uses, so that one computed once serves all.
inline std::size_t HashOfText(std::string_view text) { return std::hash<std::string_view>{}(text); }

class DistinctTexts {
 public:
  // Room for about `expected` texts before the table grows.
  explicit DistinctTexts(std::size_t expected = 0);

  // The number of `text` (whose hash is `hash`): an earlier one's, or the
  // next, the text kept under it.
  std::uint32_t Number(std::string_view text, std::size_t hash);
  std::size_t Size() const { return hashes_.size(); }
  std::string_view Text(std::uint32_t number) const;
  std::size_t Hash(std::uint32_t number) const { return hashes_[number]; }

 private:
  void Grow();
  std::string bytes_;                 // the texts, one after another
  std::vector<std::size_t> ends_;     // where each ends in bytes_
  std::vector<std::size_t> hashes_;
  std::vector<std::uint32_t> slots_;  // a number + 1, or 0 for none; a power of two long
};

}  // namespace dwg
