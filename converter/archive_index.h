#pragma once

// The index page of a folder of converted drawings: index.html, which lists,
// sorts, filters and searches every drawing of the folder's catalogue,
// opened from the disk with no server. Its data is made from the catalogue
// alone, in three parts the page loads as it needs them:
//   index.data.js       every drawing's facts, links and title block: the list
//   index.texts.js      each distinct text once, and each drawing's texts as
//                       numbers into them: the search, loaded once the list shows
//   index.places.N.js   the drawings' texts with their places and boxes, a
//                       part at a time: loaded when a hit of one is opened

#include <cstdint>
#include <string>

#include "converter/catalogue.h"
#include "file_safety/file_ledger.h"

namespace dwg {

// A browser's page cannot load much more data than this (Chromium's tab
// dies near 512 MiB).
inline constexpr std::uint64_t kPageDataLoadable = std::uint64_t{512} << 20;

struct ArchiveIndexWritten {
  std::size_t drawings = 0;
  std::uint64_t dataBytes = 0;  ///< the list's and the texts' files, which the page loads whole
};

// A part of the places holds about this much: loaded whole when one of its
// drawings' hits is opened (a drawing of more places, in several).
inline constexpr std::size_t kPlacesPartBytes = std::size_t{2} << 20;

// Writes the page and its data into `outDir` from `catalogue`, each file
// through a safe save, with no other run writing the catalogue meanwhile.
// The catalogue's places are read by `readers` threads beside this one
// (none: by this one; converter/places_reading.h).
ArchiveIndexWritten WriteArchiveIndex(const std::string& outDir, Catalogue& catalogue, FileLedger& ledger,
                                      std::size_t placesPartBytes = kPlacesPartBytes, std::size_t readers = 1);

}  // namespace dwg
