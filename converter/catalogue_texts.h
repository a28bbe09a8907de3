#pragma once

// A drawing's texts as the catalogue keeps them: a few rows of packed
// places (JSON, read by sqlite3's json functions through the `places` and
// `texts` views, and copied as they are into the index page's places), each
// row's distinct texts, and the drawing's title block. Packed, a drawing of
// an archive is one row, not one row per text: a text's row cost the
// catalogue more than the drawing's conversion on a busy machine.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "converter/index_entry.h"

namespace dwg {

// Texts a row of drawing_texts holds at most: a drawing of millions of
// texts is packed in rows of this many, never as one value in memory.
inline constexpr std::size_t kTextsPerPart = 1024;

// A text of a drawing as a row of drawing_texts holds it.
struct CatalogueText {
  std::int32_t record = 0, x = 0, y = 0;
  std::int64_t string = 0;  ///< strings.id
  std::optional<IndexTextBox> box;
};

// Packs a drawing's texts, in the order given, into rows of at most
// kTextsPerPart: `places`, a JSON array of [record, x, y, string] or
// [record, x, y, string, box_x, box_y, box_width, box_height] arrays, and
// `strings`, the JSON array of the row's distinct string ids, ascending.
// Chooses the title block as the texts go by.
class CatalogueTextPacker {
 public:
  using PartDone = std::function<void(const std::string& places, const std::string& strings)>;
  CatalogueTextPacker(std::int64_t sheetX, std::int64_t sheetY, PartDone partDone);

  // `characters`: the text as UTF-8, for the title block.
  void Add(const CatalogueText& text, std::string_view characters);
  void Finish();  ///< hands over the last row, if it holds any text

  // The title block as a schematic's frame puts it: of the texts in the
  // sheet's bottom-right quarter (y grows downwards) that are not blank, the
  // four nearest its corner, nearest first, each trimmed of blanks.
  std::vector<std::string> Title() const;

 private:
  void EndPart();
  void NoteString(std::int64_t id);  // into strings_, unless there already

  std::int64_t sheetX_, sheetY_;
  PartDone partDone_;
  std::string places_;
  std::vector<std::int64_t> strings_;  ///< the part's, each once
  std::size_t inPart_ = 0;
  // Which strings the part holds: slots of the part's number, with the id.
  static constexpr std::size_t kStringSlots = 2 * kTextsPerPart;
  std::uint32_t part_ = 1;
  std::vector<std::uint32_t> slotPart_ = std::vector<std::uint32_t>(kStringSlots, 0);
  std::vector<std::int64_t> slotId_ = std::vector<std::int64_t>(kStringSlots, 0);
  // (distance, string id) ascending, with the text: the nearest few.
  std::vector<std::pair<std::pair<double, std::int64_t>, std::string>> corner_;
};

// Each text of a row's `places` as CatalogueTextPacker wrote it, in order.
// False, having stopped, where they are not of that form.
bool ForEachPackedText(std::string_view places, const std::function<void(const CatalogueText&)>& each);
// A row's `strings`: the numbers of a JSON array of numbers. False where it is not one.
bool ForEachPackedString(std::string_view strings, const std::function<void(std::int64_t)>& each);

// `places` as a JSON array's elements alone, without its brackets: what the
// index page's parts are made of.
std::string_view PackedElements(std::string_view places);

}  // namespace dwg
