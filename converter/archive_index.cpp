#include "converter/archive_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>

#include "converter/dwg2pads_options.h"
#include "converter/index_page.h"
#include "converter/read_all.h"
#include "converter/terminal_text.h"
#include "file_safety/file_save.h"
#include "scanner/text_policy.h"
#include "scanner/utf8.h"

namespace dwg {
namespace {

namespace fs = std::filesystem;

// A JSON string of UTF-8 text, also safe inside a page's script: no '<',
// '>' or '&' as themselves, and no line separators a script would break at.
void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    char escaped[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else if (c == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(utf8[i + 2]) == 0xA8 || static_cast<unsigned char>(utf8[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// A file in `folder` (a path inside OUTDIR) as a link from the page in
// OUTDIR: the bytes of each of its names, each but the unreserved ones
// written %XX, joined by '/', so that no name is read as a scheme, a query
// or another path.
std::string LinkTo(const std::string& folder, const std::string& file) {
  std::string link;
  const auto append = [&link](const std::string& name) {
    for (const char c : name) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
          byte == '-' || byte == '.' || byte == '_' || byte == '~') {
        link += c;
      } else {
        char escaped[4];
        std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
        link += escaped;
      }
    }
  };
  for (const fs::path& part : fs::path(folder)) {
    append(part.string());
    link += '/';
  }
  append(fs::path(file).filename().string());
  return link;
}

// The largest entry read: the page cannot load data much past this in all
// (a browser's tab dies near 512 MiB), and a planted file of gigabytes
// would take the run's memory.
constexpr std::size_t kMaxEntryBytes = std::size_t{256} << 20;

// An entry's bytes, where it is a regular file of its own, not a link
// another user may have planted to a file of theirs; false when it cannot be
// read (no access, a link, a device, an error part-way, larger than
// kMaxEntryBytes).
bool ReadEntry(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
         static_cast<std::uint64_t>(status.st_size) <= kMaxEntryBytes && ReadAll(fd, bytes, kMaxEntryBytes) &&
         bytes.size() <= kMaxEntryBytes;
}

void Key(std::string& out, const char* key) {
  out += '"';
  out += key;
  out += "\":";
}

}  // namespace

// Any bytes as UTF-8 text: those that are not UTF-8 read as Latin-1.
std::string AsUtf8(std::string_view bytes) {
  if (IsUtf8(bytes)) return std::string(bytes);
  std::string text;
  for (const char c : bytes) AppendUtf8(text, static_cast<unsigned char>(c));
  return text;
}

// A text's bytes as the picture shows them, as characters: Latin-1, the
// controls it draws as boxes as U+FFFD, those it draws nothing for left out.
std::string TextCharacters(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (HowTextByteShows(byte)) {
      case TextByteShown::Nothing: break;
      case TextByteShown::Box: AppendUtf8(text, U'\uFFFD'); break;
      default: AppendUtf8(text, byte);
    }
  }
  return text;
}

std::string IndexEntryJson(const IndexEntry& e) {
  std::string out = "{";
  Key(out, "name");
  AppendJsonString(out, AsUtf8(EscapedForTerminal(fs::path(e.drawing).filename().string())));
  out += ',';
  Key(out, "drawing");
  AppendJsonString(out, AsUtf8(EscapedForTerminal(e.drawing)));
  out += ',';
  Key(out, "failed");
  if (e.failure.empty()) {
    out += "null";
  } else {
    AppendJsonString(out, AsUtf8(EscapedForTerminal(e.failure)));
    return out + "}";
  }
  out += ",\"sheet\":[" + std::to_string(e.sheetX) + "," + std::to_string(e.sheetY) + "]";
  out += ",\"counts\":[" + std::to_string(e.lines) + "," + std::to_string(e.outlines) + "," + std::to_string(e.texts) + "]";
  out += std::string(",\"lost\":") + (e.lost ? "true" : "false") + ",";
  Key(out, "losses");
  AppendJsonString(out, AsUtf8(e.losses));
  out += ',';
  Key(out, "picture");
  if (e.picture.empty()) {
    out += "null";
  } else {
    out += "{\"file\":";
    AppendJsonString(out, LinkTo(e.folder, e.picture));
    out += ",\"w\":" + std::to_string(e.pictureWidth) + ",\"h\":" + std::to_string(e.pictureHeight) + "}";
  }
  out += ",\"outputs\":[";
  for (std::size_t i = 0; i < e.outputs.size(); ++i) {
    if (i) out += ',';
    out += '[';
    AppendJsonString(out, e.outputs[i].first);
    out += ',';
    AppendJsonString(out, LinkTo(e.folder, e.outputs[i].second));
    out += ']';
  }
  out += "],\"texts\":[";
  for (std::size_t i = 0; i < e.textList.size(); ++i) {
    const IndexText& t = e.textList[i];
    if (i) out += ',';
    out += '[' + std::to_string(t.x) + ',' + std::to_string(t.y) + ',';
    AppendJsonString(out, TextCharacters(t.bytes));
    if (t.box) {
      out += ',' + std::to_string(t.box->x) + ',' + std::to_string(t.box->y) + ',' + std::to_string(t.box->width) + ',' +
             std::to_string(t.box->height);
    }
    out += ']';
  }
  return out + "]}";
}

void SaveIndexEntry(const std::string& entryFile, const IndexEntry& entry, FileLedger* ledger) {
  SaveFile(entryFile, [&](ByteSink& sink) { sink.Write(IndexEntryJson(entry)); }, ledger, SaveName::ProgramData);
}

ArchiveIndexWritten WriteArchiveIndex(const std::string& outDir, FileLedger& ledger,
                                      const std::map<std::string, std::string>& runsOwn) {
  // Every entry in the folder and the folders in it (--relative; links to
  // folders not followed), this run's and earlier runs', and those the run
  // could not save, in name order.
  std::vector<fs::path> entries;
  std::error_code error;
  // A folder in it that cannot be read (another user's, lost+found) holds
  // none of ours: passed over, not the end of the index.
  fs::recursive_directory_iterator it(outDir, fs::directory_options::skip_permission_denied, error);
  if (error) throw Failure(FailureKind::CannotReadFile, outDir, error.value());
  for (const fs::recursive_directory_iterator end; it != end;) {
    const std::string name = it->path().filename().string();
    const std::string_view extension = kIndexEntryExtension;
    std::error_code kind;
    if (name.size() > extension.size() && name.compare(name.size() - extension.size(), extension.size(), extension) == 0 &&
        it->is_regular_file(kind)) {
      entries.push_back(it->path());
    }
    it.increment(error);
    if (error) throw Failure(FailureKind::CannotReadFile, it == end ? outDir : it->path().string(), error.value());
  }
  for (const auto& [file, json] : runsOwn) entries.push_back(fs::path(file));
  for (fs::path& entry : entries) entry = entry.lexically_normal();
  std::sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());

  // Written entry by entry: the data of a large archive is hundreds of MB.
  const std::string folder = fs::path(outDir).string();
  FileSave data((fs::path(folder) / kIndexData).string(), &ledger, SaveName::ProgramData);
  ArchiveIndexWritten written;
  const auto write = [&](std::string_view bytes) {
    data.Sink().Write(bytes);
    written.dataBytes += bytes.size();
  };
  write("var DWG_ENTRIES = [\n");
  std::string bytes, text;
  for (const fs::path& entry : entries) {
    bytes.clear();
    text.clear();
    bool read = false;
    try {
      const auto own = runsOwn.find(entry.string());
      if (own != runsOwn.end()) {
        bytes = own->second;
        read = true;
      } else {
        read = ReadEntry(entry.string(), bytes);
      }
      // A string, never script: the page parses it, and skips what does not parse.
      if (read) AppendJsonString(text, AsUtf8(bytes));
    } catch (const std::bad_alloc&) {  // one entry too large for the memory left: that one is left out
      read = false;
    }
    if (!read) {
      std::string().swap(bytes);
      std::string().swap(text);
      written.leftOut.push_back(entry.string());
      continue;
    }
    text += ",\n";
    write(text);
  }
  write("];\n");
  data.Commit();
  SaveFile((fs::path(folder) / kIndexPage).string(), [&](ByteSink& sink) { sink.Write(IndexPageHtml()); }, &ledger,
           SaveName::ProgramData);
  return written;
}

}  // namespace dwg
