#pragma once

// The index of a folder of converted drawings: one page (index.html) that
// lists, sorts, filters and searches every drawing converted into the
// folder, opened from the disk with no server. Each drawing of a run leaves
// an entry of its own beside its outputs (<name>.index.json); the page's
// data (index.data.js) is every entry in the folder, each as a string the
// page parses as JSON (never as script: a file planted in the folder is at
// worst an entry that does not parse), so a later run into the same folder
// adds to the index rather than replacing it.

#include <cstdint>
#include <optional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "file_safety/file_ledger.h"

namespace dwg {

struct IndexTextBox {
  int x = 0, y = 0, width = 0, height = 0;  ///< in the picture's pixels (at scale 1)
};

struct IndexText {
  std::int32_t x = 0, y = 0;  ///< drawing units, as the record log writes them
  std::int32_t record = 0;    ///< its record's index in the drawing
  std::string bytes;          ///< as the build assembled them (8-bit)
  std::optional<IndexTextBox> box;
};

// What the index says of one drawing.
struct IndexEntry {
  std::string drawing;   ///< the name as given (bytes)
  std::string folder;    ///< where its files are, as a path inside OUTDIR ("a/b"); empty: OUTDIR itself
  std::string failure;   ///< the message, where the drawing failed; then nothing below
  std::int32_t sheetX = 0, sheetY = 0;
  std::uint64_t lines = 0, outlines = 0, texts = 0;
  bool lost = false;
  std::string losses;  ///< what the PADS file lost, in words
  std::string picture;  ///< the file shown for it, in the folder
  int pictureWidth = 0, pictureHeight = 0;
  std::vector<std::pair<std::string, std::string>> outputs;  ///< (what, file in the folder)
  std::vector<IndexText> textList;
};

// Any bytes as UTF-8 text: those that are not UTF-8 read as Latin-1.
std::string AsUtf8(std::string_view bytes);
// A text's bytes as the picture shows them, as characters (UTF-8): Latin-1,
// the controls it draws as boxes as U+FFFD, those it draws nothing for left out.
std::string TextCharacters(std::string_view bytes);

// The entry as JSON on one line, UTF-8 whatever bytes the names and texts
// hold (names shown escaped where they are not printable UTF-8).
std::string IndexEntryJson(const IndexEntry& entry);

// Saves the entry as `entryFile` (the drawing's <name>.index.json).
void SaveIndexEntry(const std::string& entryFile, const IndexEntry& entry, FileLedger* ledger);

// A browser's page cannot load much more data than this (Chromium's tab
// dies near 512 MiB of index.data.js).
inline constexpr std::uint64_t kPageDataLoadable = std::uint64_t{512} << 20;

struct ArchiveIndexWritten {
  std::vector<std::string> leftOut;  ///< entries that could not be read as regular files of their own, or too large
  std::uint64_t dataBytes = 0;       ///< the size of index.data.js
};

// Writes OUTDIR/index.data.js from every entry in the folder (in name order)
// and OUTDIR/index.html, each through a safe save. `runsOwn` holds entries
// the run knows but could not save (a failure's, by its entry file's path,
// lexically normal, as JSON): listed in place of any such file. The entries
// of the folders inside OUTDIR (--relative) are its entries too.
ArchiveIndexWritten WriteArchiveIndex(const std::string& outDir, FileLedger& ledger,
                                      const std::map<std::string, std::string>& runsOwn = {});

}  // namespace dwg
