#include "converter/archive_index.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <chrono>
#include <random>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "converter/catalogue_texts.h"
#include "converter/places_reading.h"
#include "converter/dwg2pads_options.h"
#include "converter/index_page.h"
#include "report/json_string.h"
#include "file_safety/file_save.h"
#include "scanner/failure.h"

namespace dwg {
namespace {

namespace fs = std::filesystem;

// A name as the page shows it: its control characters (C0, DEL, C1) as
// \xNN, as the terminal shows them; the rest, Latin-1 read, as themselves.
std::string ControlsShown(std::string_view utf8) {
  std::string shown;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    unsigned code = 0x100;
    if (c < 0x20 || c == 0x7F) code = c;
    else if (c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) code = static_cast<unsigned char>(utf8[++i]);
    if (code == 0x100) {
      shown += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
      shown += escaped;
    }
  }
  return shown;
}

void AppendNumber(std::string& out, std::int64_t value) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// A drawing's texts as the page searches them: its distinct texts' numbers,
// ascending (as given), each as the step from the last in digits of five
// bits (the lowest first; a digit with more to come is one of the upper 32 signs).
constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
void AppendSteps(std::string& out, const std::vector<std::uint32_t>& numbers) {
  std::uint32_t last = 0;
  for (const std::uint32_t number : numbers) {
    std::uint32_t step = number - last;
    last = number;
    while (step >= 32) {
      out += kDigits[32 + (step & 31)];
      step >>= 5;
    }
    out += kDigits[step];
  }
}

std::string PlacesFile(std::size_t part) { return "index.places." + std::to_string(part) + ".js"; }

std::string MakingId() {
  std::random_device entropy;
  const auto now = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  char id[40];
  std::snprintf(id, sizeof id, "%016llx%08x", static_cast<unsigned long long>(now), entropy());
  return id;
}

// A part of the places saved (made, written, synced) beside the reading of
// the next: the saves are half of the page's time. A few at a time, their
// bytes moved in; the first failure is thrown by the next Save or Finish,
// and none is left running when the parts are given up.
class PartSaves {
 public:
  PartSaves() = default;
  PartSaves(const PartSaves&) = delete;
  PartSaves& operator=(const PartSaves&) = delete;
  ~PartSaves() {
    for (std::future<void>& save : running_) save.wait();
  }

  void Save(std::function<void()> save) {
    if (running_.size() >= kAtOnce) WaitOldest();
    const auto held = std::make_shared<std::function<void()>>(std::move(save));
    try {
      running_.push_back(std::async(std::launch::async, [held] { (*held)(); }));
    } catch (const std::system_error&) {  // no thread to be had: saved here
      (*held)();
    }
  }
  void Finish() {
    while (!running_.empty()) WaitOldest();
  }

 private:
  static constexpr std::size_t kAtOnce = 4;
  void WaitOldest() {
    std::future<void> oldest = std::move(running_.front());
    running_.pop_front();
    oldest.get();
  }
  std::deque<std::future<void>> running_;
};

// Parts' buffers given back by their saves, for the next parts: a part's
// buffer made anew is hundreds of pages the kernel must find and clear.
class SpareParts {
 public:
  explicit SpareParts(std::size_t partBytes) : partBytes_(partBytes) { spare_.reserve(kKept); }
  std::string Take() {
    {
      const std::lock_guard<std::mutex> held(lock_);
      if (!spare_.empty()) {
        std::string part = std::move(spare_.back());
        spare_.pop_back();
        return part;
      }
    }
    std::string part;
    part.reserve(partBytes_ + partBytes_ / 4);  // a part ends past its size, at the next text
    return part;
  }
  void Give(std::string part) noexcept {
    part.clear();
    const std::lock_guard<std::mutex> held(lock_);
    if (spare_.size() < kKept) spare_.push_back(std::move(part));  // room reserved: no allocation here
  }

 private:
  static constexpr std::size_t kKept = 8;
  std::size_t partBytes_;
  std::mutex lock_;
  std::vector<std::string> spare_;
};

// What the page lists of a drawing besides its row.
struct Listed {
  int firstPart = -1, lastPart = -1;  ///< the parts its places are in
};

// The list, a drawing a line, each with the parts its places are in:
// OUTDIR/index.data.js. Its drawings and bytes go into `written`.
void WriteDrawingList(const fs::path& folder, FileLedger& ledger, CatalogueRead& read,
                      const std::vector<Listed>& listed, std::size_t parts, const std::string& made,
                      ArchiveIndexWritten& written) {
  FileSave data((folder / kIndexData).string(), &ledger, SaveName::ProgramData);
  std::string line = "DWG_PAGE = {\"version\":2,\"made\":\"" + made + "\",\"drawings\":[\n";
  std::size_t i = 0;
  read.ForEachDrawing([&](const CatalogueDrawing& d) {
    if (i >= listed.size()) return;  // none went in while held
    const Listed& l = listed[i];
    if (i) line += ",\n";
    line += '[';
    AppendJsonString(line, ControlsShown(d.name), JsonFor::Script);
    line += ',';
    AppendJsonString(line, ControlsShown(d.path), JsonFor::Script);
    line += ',';
    if (d.failure.empty()) line += "null";
    else AppendJsonString(line, d.failure, JsonFor::Script);
    for (const std::int64_t value : {d.sheetX, d.sheetY, d.lines, d.outlines, d.texts}) {
      line += ',';
      AppendNumber(line, value);
    }
    line += d.lost ? ",true," : ",false,";
    AppendJsonString(line, d.losses, JsonFor::Script);
    line += ',';
    if (d.picture.empty()) line += "null";
    else AppendJsonString(line, d.picture, JsonFor::Script);
    line += ',' + std::to_string(d.pictureWidth) + ',' + std::to_string(d.pictureHeight) + ",[";
    for (std::size_t o = 0; o < d.outputs.size(); ++o) {
      if (o) line += ',';
      line += '[';
      AppendJsonString(line, d.outputs[o].first, JsonFor::Script);
      line += ',';
      AppendJsonString(line, d.outputs[o].second, JsonFor::Script);
      line += ']';
    }
    line += "],";
    AppendJsonString(line, d.source, JsonFor::Script);
    line += ",[";
    for (std::size_t t = 0; t < d.title.size(); ++t) {
      if (t) line += ',';
      AppendJsonString(line, d.title[t], JsonFor::Script);
    }
    line += "]," + std::to_string(l.firstPart) + "," + std::to_string(l.lastPart) + "]";
    data.Sink().Write(line);
    written.dataBytes += line.size();
    line.clear();
    ++i;
  });
  written.drawings = i;
  line = "\n],\"places\":" + std::to_string(parts) + "};\n";
  data.Sink().Write(line);
  written.dataBytes += line.size();
  data.Commit();
}

// The page's data from the catalogue held: its texts, its places and its
// list, of the making `made`, the places read by `readers` threads beside
// this one (none: by this one).
void WritePageData(const fs::path& folder, FileLedger& ledger, CatalogueRead& read, const std::string& made,
                   std::size_t readers, std::size_t placesPartBytes, ArchiveIndexWritten& written) {
  // A text's number in the page is its id in the catalogue. Each
  // drawing's numbers go first, as its places are read; then the texts
  // some drawing holds, read from the catalogue as they are written (no
  // other: a text a drawing converted again no longer holds is not
  // published). Nothing of the texts is held but a bit each.
  const std::int64_t lastId = read.LastStringId();
  if (lastId >= (std::int64_t{1} << 31)) {
    throw Failure::Saying(FailureKind::BadRequest, "the catalogue holds more texts than a page can number");
  }
  const std::size_t textIds = static_cast<std::size_t>(std::max<std::int64_t>(lastId, 0)) + 1;
  std::vector<bool> held(textIds, false);
  FileSave textsFile((folder / kIndexTexts).string(), &ledger, SaveName::ProgramData);
  std::string holds = "DWG_TEXTS({\"made\":\"" + made + "\",\"holds\":\"";
  const auto writeTexts = [&](bool atLeast) {
    if (atLeast && holds.size() < (std::size_t{1} << 20)) return;
    textsFile.Sink().Write(holds);
    written.dataBytes += holds.size();
    holds.clear();
  };

  // A few numbers a drawing are kept while its texts are read; its row
  // is read again as its line of the list is written.
  std::vector<Listed> listed;
  std::vector<std::int64_t> ids;
  read.ForEachSheet([&](std::int64_t id, std::int64_t, std::int64_t) {
    ids.push_back(id);
    listed.push_back({});
  });

  // The places, a drawing at a time, into parts of about kPlacesPartBytes,
  // as the catalogue packed them; each drawing's distinct texts for the search.
  SpareParts spare(placesPartBytes);  // past the saves, which give their parts back
  std::string part = spare.Take();
  std::size_t parts = 0, holdsDone = 0;
  std::optional<std::size_t> current;
  PartSaves saves;
  const auto savePart = [&] {
    if (part.empty()) return;
    saves.Save([&ledger, &made, &spare, file = (folder / PlacesFile(parts)).string(), number = parts,
                places = std::move(part)]() mutable {
      SaveFile(file, [&](ByteSink& sink) {
        sink.Write("DWG_PLACES(" + std::to_string(number) + ",[");
        sink.Write(places);
        sink.Write("],\"" + made + "\");\n");
      }, &ledger, SaveName::ProgramData);
      spare.Give(std::move(places));
    });
    part = spare.Take();
    ++parts;
  };
  // A drawing's places begin in the part being made; one larger than a
  // part goes on in the next ones.
  bool firstOfGroup = true;
  const auto beginGroup = [&] {
    part += part.empty() ? "[" : ",[";
    AppendNumber(part, static_cast<std::int64_t>(*current));
    part += ",[";
    firstOfGroup = true;
  };
  const auto endDrawing = [&](const std::vector<std::uint32_t>& numbers) {
    for (; holdsDone < *current; ++holdsDone) holds += '.';
    for (const std::uint32_t n : numbers) held[n] = true;
    AppendSteps(holds, numbers);
    holds += '.';
    ++holdsDone;
    writeTexts(true);
    part += "]]";
    listed[*current].lastPart = static_cast<int>(parts);
    if (part.size() >= placesPartBytes) savePart();
    current.reset();
  };
  const auto addPlaces = [&](std::string_view elements) {
    // A text at a time ("[...]" joined by ','), the part ended where it is full.
    while (!elements.empty()) {
      if (part.size() >= placesPartBytes && !firstOfGroup) {
        part += "]]";
        savePart();
        beginGroup();
      }
      std::size_t take = elements.size();
      if (part.size() + take > placesPartBytes) {
        const std::size_t want = placesPartBytes > part.size() ? placesPartBytes - part.size() : 0;
        const std::size_t cut = elements.find("],[", want > 0 ? want - 1 : 0);
        if (cut != std::string_view::npos) take = cut + 1;
      }
      if (!firstOfGroup) part += ',';
      firstOfGroup = false;
      part.append(elements.data(), take);
      elements.remove_prefix(std::min(elements.size(), take + 1));  // and the ',' after it
    }
  };
  ReadPlaces(read, ids, textIds, readers, [&](const PlacesRead& r) {
    if (r.end) {
      endDrawing(*r.numbers);
      return;
    }
    if (current != r.drawing) {
      current = r.drawing;
      listed[*current].firstPart = static_cast<int>(parts);
      beginGroup();
    }
    addPlaces(r.places);
  });
  savePart();
  saves.Finish();  // every part on disk before the files that name them
  for (; holdsDone < listed.size(); ++holdsDone) holds += '.';
  // One text a line: a line feed in one (a row another tool wrote; the
  // picture shows none) is a space.
  holds += "\",\"count\":" + std::to_string(textIds) + ",\"strings\":\"";
  std::size_t next = 0;  // the number the next text written has
  const auto endText = [&] {
    if (++next < textIds) holds += "\\n";
    writeTexts(true);
  };
  read.ForEachString([&](std::int64_t id, std::string_view text) {
    if (id < 0 || static_cast<std::size_t>(id) >= textIds) return;
    while (next < static_cast<std::size_t>(id)) endText();  // numbers no text has
    if (held[next]) {
      std::string one, shown(text);
      std::replace(shown.begin(), shown.end(), '\n', ' ');
      AppendJsonString(one, shown, JsonFor::Script);
      holds.append(one, 1, one.size() - 2);
    }
    endText();
  });
  while (next < textIds) endText();
  holds += "\"});\n";
  writeTexts(false);
  textsFile.Commit();

  WriteDrawingList(folder, ledger, read, listed, parts, made, written);
}

}  // namespace

ArchiveIndexWritten WriteArchiveIndex(const std::string& outDir, Catalogue& catalogue, FileLedger& ledger,
                                      std::size_t placesPartBytes, std::size_t readers) {
  ArchiveIndexWritten written;
  // Which making of the page each file is of: the page reads no texts or
  // places of another (a run killed while it wrote them, a page opened
  // while the next run writes its files one after another).
  const std::string made = MakingId();
  const fs::path folder(outDir);
  catalogue.Held([&](CatalogueRead& read) {
    WritePageData(folder, ledger, read, made, readers, placesPartBytes, written);
  });
  SaveFile((folder / kIndexPage).string(), [&](ByteSink& sink) { sink.Write(IndexPageHtml()); }, &ledger,
           SaveName::ProgramData);
  return written;
}

}  // namespace dwg
