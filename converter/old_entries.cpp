/*
 * Walks a folder tree for index entry files, reads each as JSON, checks it field by field and puts
 * the accepted ones into the catalogue. AddOldEntries first gathers and sorts the paths; each file
 * then passes through ReadEntry, the JSON parser and EntryOf. An empty result at any of these
 * steps passes over that file alone, so one bad entry does not stop the others. EntryOf uses
 * Unlinked to turn links back into paths and BytesShownAs to turn shown text back into bytes.
 */
#include "converter/old_entries.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>
#include <nlohmann/json.hpp>
#include <optional>

#include "converter/dwg2pads_options.h"
#include "file_safety/unnamed_file.h"

namespace dwg {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// No entry was ever near this large; a planted file of gigabytes is passed over.
constexpr std::size_t kMaxEntryBytes = std::size_t{256} << 20;

// The file's bytes, where it is a regular file of its own (never a link).
std::optional<std::string> ReadEntry(const fs::path& file) {
  // O_NOFOLLOW makes the open fail on a symbolic link, and O_NONBLOCK keeps it from waiting on a
  // FIFO that has no writer.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  // Asked of the open descriptor, not the path, so the answer is about the very file that is read.
  // The size is checked before the buffer is allocated; exactly kMaxEntryBytes still passes.
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || static_cast<std::uint64_t>(status.st_size) > kMaxEntryBytes) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
  if (!ReadAllAt(fd, bytes.data(), bytes.size(), 0)) return std::nullopt;
  return bytes;
}

// A link as the entry wrote it (each byte of a name %XX but the unreserved):
// the path inside OUTDIR, as bytes.
std::optional<std::string> Unlinked(const json& link) {
  if (!link.is_string()) return std::nullopt;
  const std::string& text = link.get_ref<const std::string&>();
  std::string path;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      path += text[i];
      continue;
    }
    // Both digits must be there: "%4" at the end of the text is refused. Checking them here also
    // means std::stoi below cannot throw.
    if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      return std::nullopt;
    }
    // "%20" becomes the byte 32, a space; a UTF-8 character comes back byte by byte from its
    // several escapes.
    path += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  return path;
}

// A text as the entry wrote it, characters as the picture shows them, as
// bytes that show as those: Latin-1, a box (U+FFFD) as a control byte.
std::string BytesShownAs(const std::string& utf8) { return Latin1Of(utf8, '\x01').value_or(std::string()); }

// The entry, where every field is what dwg2pads wrote.
std::optional<IndexEntry> EntryOf(const json& e, const std::string& folder) {
  // Numbers as dwg2pads wrote them: places and sizes of 32 bits, counts never below 0.
  const auto number = [](const json& v) {
    // The parser holds non-negative integers as unsigned, so these are compared unsigned first:
    // read as int64_t, a value above INT64_MAX would turn negative and could pass the range below.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::uint64_t{INT32_MAX};
    return v.is_number_integer() && v.get<std::int64_t>() >= INT32_MIN && v.get<std::int64_t>() <= INT32_MAX;
  };
  const auto count = [](const json& v) {
    return v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0);
  };
  if (!e.is_object() || !e.contains("drawing") || !e["drawing"].is_string() || !e.contains("failed")) return std::nullopt;
  IndexEntry entry;
  entry.drawing = e["drawing"].get<std::string>();
  entry.folder = folder;
  // A failed drawing needs only its name and the failure text; the remaining fields are not looked
  // at.
  if (e["failed"].is_string()) {
    entry.failure = e["failed"].get<std::string>();
    return entry;
  }
  // Presence is checked first because operator[] on a const json object must not be given a
  // missing key.
  for (const char* key : {"sheet", "counts", "lost", "losses", "picture", "outputs", "texts"}) {
    if (!e.contains(key)) return std::nullopt;
  }
  const json &sheet = e["sheet"], &counts = e["counts"];
  if (!e["failed"].is_null() || !sheet.is_array() || sheet.size() != 2 || !number(sheet[0]) || !number(sheet[1]) ||
      !counts.is_array() || counts.size() != 3 || !count(counts[0]) || !count(counts[1]) || !count(counts[2]) ||
      !e["lost"].is_boolean() || !e["losses"].is_string() || !e["outputs"].is_array() || !e["texts"].is_array()) {
    return std::nullopt;
  }
  entry.sheetX = sheet[0].get<std::int32_t>();
  entry.sheetY = sheet[1].get<std::int32_t>();
  entry.lines = counts[0].get<std::uint64_t>();
  entry.outlines = counts[1].get<std::uint64_t>();
  entry.texts = counts[2].get<std::uint64_t>();
  entry.lost = e["lost"].get<bool>();
  entry.losses = e["losses"].get<std::string>();
  const json& picture = e["picture"];
  // The picture is optional: where a part is missing or malformed, the entry is kept without one.
  // Only the file name is kept, so "sub/a%20b.png" gives "a b.png".
  if (picture.is_object() && picture.contains("w") && picture.contains("h") && number(picture["w"]) &&
      number(picture["h"])) {
    if (const auto file = Unlinked(picture.value("file", json()))) {
      entry.picture = fs::path(*file).filename().string();
      entry.pictureWidth = picture["w"].get<int>();
      entry.pictureHeight = picture["h"].get<int>();
    }
  }
  for (const json& output : e["outputs"]) {
    if (!output.is_array() || output.size() != 2 || !output[0].is_string()) continue;
    if (const auto file = Unlinked(output[1])) entry.outputs.emplace_back(output[0].get<std::string>(), *file);
  }
  // Counts accepted texts only: if the second of three is passed over, the others get 0 and 1.
  std::int32_t record = 0;
  for (const json& t : e["texts"]) {
    if (!t.is_array() || (t.size() != 3 && t.size() != 7) || !number(t[0]) || !number(t[1]) || !t[2].is_string()) continue;
    IndexText text{t[0].get<std::int32_t>(), t[1].get<std::int32_t>(), record++, BytesShownAs(t[2].get<std::string>()),
                   std::nullopt};
    // With seven fields, the last four are the box; if one is not a fitting number, the text is
    // kept without a box.
    if (t.size() == 7 && number(t[3]) && number(t[4]) && number(t[5]) && number(t[6])) {
      text.box = IndexTextBox{t[3].get<int>(), t[4].get<int>(), t[5].get<int>(), t[6].get<int>()};
    }
    entry.textList.push_back(std::move(text));
  }
  return entry;
}

}  // namespace

std::size_t AddOldEntries(const std::string& outDir, Catalogue& catalogue) {
  std::vector<fs::path> files;
  std::error_code error;
  fs::recursive_directory_iterator it(outDir, fs::directory_options::skip_permission_denied, error);
  const std::string_view extension = kIndexEntryExtension;
  // An error while opening or advancing ends the walk without throwing; the files found until then
  // are still read.
  for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
      files.push_back(it->path());
    }
  }
  std::sort(files.begin(), files.end());  // listed in name order, as that index listed them
  std::size_t added = 0;
  for (const fs::path& file : files) {
    const std::optional<std::string> bytes = ReadEntry(file);
    if (!bytes) continue;
    // With exceptions turned off, malformed JSON comes back as a discarded value, tested below.
    const json parsed = json::parse(*bytes, nullptr, false);
    // The path relative to outDir is the catalogue key, and its parent the entry's folder:
    // "out/a/x" under "out" gives key "a/x" and folder "a". A file directly in outDir gets an
    // empty folder.
    const fs::path key = file.lexically_relative(outDir).lexically_normal();
    const std::string folder = key.parent_path().string();
    if (parsed.is_discarded()) continue;
    const std::optional<IndexEntry> entry = EntryOf(parsed, folder == "." ? std::string() : folder);
    if (!entry) continue;
    catalogue.Put(*entry, key.string());
    ++added;
  }
  return added;
}

}  // namespace dwg
