#pragma once

// The catalogue's places read for the index page beside its making. Reading
// them (SQLite's pages, each row's texts parsed) was most of the page's
// time on one thread; now a few threads, each on a connection of its own,
// read runs of drawings at once, and the page's thread is handed what they
// read in the drawings' order, each run's at most a few MiB ahead of it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "converter/catalogue.h"

namespace dwg {

// What the page is handed of a drawing, in order: each of its rows that
// holds texts, then its end.
struct PlacesRead {
  std::size_t drawing = 0;   ///< its place in the list (ForEachSheet's order)
  bool end = false;          ///< the drawing's rows are all handed over
  std::string_view places;   ///< a row's places, as a JSON array's elements (PackedElements)
  // At its end: the numbers of its texts (those below `texts` of every row
  // read whole), ascending, each once.
  const std::vector<std::uint32_t>* numbers = nullptr;
};

// Hands `each` every listed drawing's rows, on this thread, in the list's
// order (`ids`: the listed drawings' ids, ascending). A row that is not of
// the catalogue's form (another tool's change), holds no text, or whose
// drawing is not listed, is passed over. Up to `readers` threads read
// beside `read`, which one of them uses, the others each on a connection of
// its own (Beside); with none (asked or to be had), this thread reads.
// Throws a reader's failure; no reader is left running on any path.
void ReadPlaces(CatalogueRead& read, const std::vector<std::int64_t>& ids, std::size_t texts, std::size_t readers,
                const std::function<void(const PlacesRead&)>& each);

}  // namespace dwg
