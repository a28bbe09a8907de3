#pragma once

// What the archive's index holds of one drawing converted into OUTDIR: its
// facts, the outputs it has there, and its texts with their places; and how
// names and texts become the index's UTF-8 and links.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

struct IndexEntry {
  std::string drawing;   ///< the name as given (bytes)
  std::string source;    ///< the drawing's absolute path, lexically normal (bytes)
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
// UTF-8 text as Latin-1 bytes (AsUtf8 the other way): a character past
// U+00FF as `past`, or, with none, no bytes at all; none where it is not UTF-8.
std::optional<std::string> Latin1Of(std::string_view utf8, std::optional<char> past);
// A text's bytes as the picture shows them, as characters (UTF-8): Latin-1,
// the controls it draws as boxes as U+FFFD, those it draws nothing for left out.
std::string TextCharacters(std::string_view bytes);

// A path of '/'-joined names (bytes) as a link: each byte of each name but
// the unreserved ones written %XX, so that no name is read as a scheme, a
// query or another path. Relative unless the path begins with '/'.
std::string LinkOfPath(std::string_view path);
// `file`'s name in `folder` (a path inside OUTDIR) as a link from OUTDIR.
std::string LinkInOutDir(const std::string& folder, const std::string& file);

}  // namespace dwg
