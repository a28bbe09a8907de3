/*
 * Turns a drawing's texts into compact JSON arrays and reads those arrays back. Add appends each
 * text to the open part, notes its string id in a hash table and ranks it for the title; a full
 * part goes through EndPart to the callback. Finish has to follow the last Add, or the texts of a
 * part not yet full never reach the callback. The readers walk the same form with one small cursor
 * class, handing values over as they parse.
 */
#include "converter/catalogue_texts.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace dwg {
namespace {

constexpr std::size_t kTitleTexts = 4;

void AppendNumber(std::string& out, std::int64_t value) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

bool Blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Reads the JSON numbers (integers) of `text` from `at`, skipping blanks.
class Numbers {
 public:
  explicit Numbers(std::string_view text) : text_(text) {}
  bool Take(char c) {
    SkipBlanks();
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // from_chars stops at the first character that is no digit: "1.5" gives 1, and the caller then
  // fails on the '.'. A number past 64 bits returns false.
  bool Next(std::int64_t& value) {
    SkipBlanks();
    const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), value);
    if (error != std::errc()) return false;
    at_ = static_cast<std::size_t>(end - text_.data());
    return true;
  }
  bool AtEnd() {
    SkipBlanks();
    return at_ == text_.size();
  }

 private:
  void SkipBlanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\t' || text_[at_] == '\r')) ++at_;
  }
  std::string_view text_;
  std::size_t at_ = 0;
};

bool FitsInt32(std::int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

}  // namespace

CatalogueTextPacker::CatalogueTextPacker(std::int64_t sheetX, std::int64_t sheetY, PartDone partDone)
    : sheetX_(sheetX), sheetY_(sheetY), partDone_(std::move(partDone)) {}

void CatalogueTextPacker::Add(const CatalogueText& t, std::string_view characters) {
  // Written whole into a buffer of its own, then added: millions a second.
  char text[2 + 7 * 12 + 21 + 1];  // "[[", seven int32 and an int64 with their ','s, "]"
  char* at = text;
  *at++ = inPart_ ? ',' : '[';
  *at++ = '[';
  // Needs no error check: "-2147483648" with its ',' is 12 characters and the longest int64 with
  // its ',' is 21, as the buffer counts them.
  const auto number = [&](std::int64_t value) { at = std::to_chars(at, std::end(text), value).ptr; };
  number(t.record);
  for (const std::int64_t value : {std::int64_t{t.x}, std::int64_t{t.y}, t.string}) {
    *at++ = ',';
    number(value);
  }
  if (t.box) {
    for (const int value : {t.box->x, t.box->y, t.box->width, t.box->height}) {
      *at++ = ',';
      number(value);
    }
  }
  *at++ = ']';
  places_.append(text, at);
  NoteString(t.string);
  // Doubled, not halved, to be exact for odd sheets: with sheetX_ 101, x = 50 gives 100 and stays
  // out, where 101 / 2 would let it in. Widened first, as 2 * x can overflow an int32.
  if (sheetX_ > 0 && sheetY_ > 0 && 2 * std::int64_t{t.x} >= sheetX_ && 2 * std::int64_t{t.y} >= sheetY_ &&
      t.x <= sheetX_ && t.y <= sheetY_ && !Blank(characters)) {
    // Pairs compare distance first, then id: of two texts equally far, the lower id ranks nearer.
    const std::pair<double, std::int64_t> key{std::hypot(double(sheetX_ - t.x), double(sheetY_ - t.y)), t.string};
    // The nearest few are enough: those at least as far as the fourth go.
    if (corner_.size() < kTitleTexts || key < corner_.back().first) {
      const auto at = std::upper_bound(corner_.begin(), corner_.end(), key,
                                       [](const auto& k, const auto& c) { return k < c.first; });
      corner_.insert(at, {key, std::string(Trimmed(characters))});
      if (corner_.size() > kTitleTexts) corner_.pop_back();
    }
  }
  if (++inPart_ == kTextsPerPart) EndPart();
}

// A part's strings, each once: most of a part's texts share theirs with
// another, so the few distinct are sorted, not all of them.
void CatalogueTextPacker::NoteString(std::int64_t id) {
  constexpr std::size_t kMask = kStringSlots - 1;
  // The product wraps modulo 2^64; its top 12 bits, 0 to 4095, are masked to a slot from 0 to
  // 2047, so kStringSlots must stay a power of two.
  std::size_t at = static_cast<std::size_t>((static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15u) >> 52) & kMask;
  // The probing ends because a part brings at most 1024 ids to 2048 slots.
  for (;; at = (at + 1) & kMask) {
    // A slot marked with an earlier part's number counts as free, which spares clearing the table
    // after each part.
    if (slotPart_[at] != part_) {
      slotPart_[at] = part_;
      slotId_[at] = id;
      strings_.push_back(id);
      return;
    }
    if (slotId_[at] == id) return;
  }
}

void CatalogueTextPacker::Finish() {
  if (inPart_) EndPart();
}

void CatalogueTextPacker::EndPart() {
  places_ += ']';
  std::sort(strings_.begin(), strings_.end());
  std::string strings = "[";
  for (std::size_t i = 0; i < strings_.size(); ++i) {
    if (i) strings += ',';
    AppendNumber(strings, strings_[i]);
  }
  strings += ']';
  // The callback must use or copy both strings during the call: places_ is emptied right after.
  partDone_(places_, strings);
  places_.clear();
  strings_.clear();
  inPart_ = 0;
  if (++part_ == 0) {  // after 2^32 parts: every slot free again
    std::fill(std::begin(slotPart_), std::end(slotPart_), 0);
    // 0 marks a slot never used, so no part may have that number.
    part_ = 1;
  }
}

std::vector<std::string> CatalogueTextPacker::Title() const {
  std::vector<std::string> title;
  for (const auto& [key, text] : corner_) title.push_back(text);
  return title;
}

// When this returns false, `each` may already have had the texts before the fault. "[]" is true
// without a call.
bool ForEachPackedText(std::string_view places, const std::function<void(const CatalogueText&)>& each) {
  Numbers in(places);
  if (!in.Take('[')) return false;
  if (in.Take(']')) return in.AtEnd();
  do {
    if (!in.Take('[')) return false;
    std::int64_t values[8];
    std::size_t count = 0;
    do {
      // The count is tested first, so a ninth number fails before it is written past the array.
      if (count == std::size(values) || !in.Next(values[count])) return false;
      ++count;
    } while (in.Take(','));
    if (!in.Take(']') || (count != 4 && count != 8)) return false;
    CatalogueText t;
    for (std::size_t v = 0; v < count; ++v) {
      // Index 3 is the string id, kept at 64 bits; the others must fit before they are narrowed
      // below.
      if (v != 3 && !FitsInt32(values[v])) return false;
    }
    t.record = static_cast<std::int32_t>(values[0]);
    t.x = static_cast<std::int32_t>(values[1]);
    t.y = static_cast<std::int32_t>(values[2]);
    t.string = values[3];
    if (count == 8) {
      t.box = IndexTextBox{static_cast<int>(values[4]), static_cast<int>(values[5]), static_cast<int>(values[6]),
                           static_cast<int>(values[7])};
    }
    each(t);
  } while (in.Take(','));
  return in.Take(']') && in.AtEnd();
}

bool ForEachPackedString(std::string_view strings, const std::function<void(std::int64_t)>& each) {
  Numbers in(strings);
  if (!in.Take('[')) return false;
  if (in.Take(']')) return in.AtEnd();
  do {
    std::int64_t value = 0;
    if (!in.Next(value)) return false;
    each(value);
  } while (in.Take(','));
  return in.Take(']') && in.AtEnd();
}

// The result points into `places` and lasts no longer than its characters: "[[7,10,20,5]]" gives
// "[7,10,20,5]". "[]" and text without the outer brackets both give an empty view.
std::string_view PackedElements(std::string_view places) {
  if (places.size() < 2 || places.front() != '[' || places.back() != ']') return {};
  return places.substr(1, places.size() - 2);
}

}  // namespace dwg
