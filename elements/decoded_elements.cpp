#include "elements/decoded_elements.h"

#include <algorithm>
#include <new>

namespace dwg {

void DecodedElements::Clear() {
  sheet_ = SheetSize{};
  elements_.clear();
  elements_.shrink_to_fit();
  texts_.clear();
  texts_.shrink_to_fit();
}

DecodedElement ElementOf(const LineRecord& r, std::int32_t recordIndex) {
  return {.x = r.X, .y = r.Y, .a = r.DeltaX, .b = r.DeltaY, .recordIndex = recordIndex, .kind = ElementKind::Line};
}

DecodedElement ElementOf(const ComponentRecord& r, std::int32_t recordIndex) {
  return {.x = r.X, .y = r.Y, .a = r.Width, .b = r.Height, .recordIndex = recordIndex, .kind = ElementKind::Component};
}

DecodedElement ElementOf(const TextRecord& r, std::int32_t recordIndex) {
  return {.x = r.X, .y = r.Y, .a = r.TextHeight, .b = r.TextRotation, .recordIndex = recordIndex,
          .kind = ElementKind::Text};
}

void DecodedElements::Add(DecodedElement element, std::string_view text) {
  if (element.kind == ElementKind::Text) {
    element.text = TextPlace::At(texts_.size(), text.size());
    texts_ += text;  // first: an element is never kept without its bytes
  }
  elements_.push_back(element);
}

void DecodedElements::MoveTo(SpillFile& file) const {
  file.Move(elements_);
  file.Move(texts_);
}

void DecodedElements::Reserve(std::uint64_t fileBytes) {
  constexpr std::uint64_t kSmallestRecord = 16;  // one block
  constexpr std::uint64_t kMostBytes = std::uint64_t{1} << 32;  // the file's text bytes, say
  const std::uint64_t bytes = std::min(fileBytes, kMostBytes);
  try {
    // One extra element gives even an empty file some room; 1600 bytes reserve 101 elements and
    // 1600 text bytes.
    elements_.reserve(static_cast<std::size_t>(bytes / kSmallestRecord + 1));
    texts_.reserve(static_cast<std::size_t>(bytes));
  } catch (const std::bad_alloc&) {
    // Address space is short (a limit, strict overcommit): the elements
    // come in as they would without room made, and nothing draws behind.
    elements_ = {};
    texts_ = {};
  }
}

}  // namespace dwg
