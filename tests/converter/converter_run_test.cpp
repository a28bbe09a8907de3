// The batch run itself, in process, with pictures behind the factory seam: a
// drawing that runs out of memory is tried again alone, once the other
// workers are done, and only then counts as failed.

#include "converter/converter_run.h"
#include "converter/archive_index.h"
#include "converter/catalogue.h"
#include "converter/index_text_spool.h"
#include "file_safety/file_ledger.h"
#include "scanner/failure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <regex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "support/drawing_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace dwg {
namespace {

// Pictures that draw nothing and, as told, run out of memory while saving:
// after the drawing's PADS file and log are written.
class NoPictures final : public PictureOutput {
 public:
  explicit NoPictures(bool outOfMemory) : outOfMemory_(outOfMemory) {}
  ElementListener& Pictures() override { return none_; }
  void Save(FolderSyncs&) override {
    if (outOfMemory_) throw std::bad_alloc();
  }

 private:
  bool outOfMemory_;
  ElementListeners none_;
};

// Runs the batch with `pictures`; its exit status and what it said.
std::pair<int, std::string> RunBatch(const ConverterOptions& options, const PictureFactory& pictures) {
  std::FILE* messages = std::tmpfile();
  if (!messages) throw std::runtime_error("no temporary file");
  const int status = RunConverter(options, pictures, messages);
  std::rewind(messages);
  std::string text;
  for (int c; (c = std::fgetc(messages)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(messages);
  return {status, text};
}

TEST(ConverterRun, ADrawingThatRanOutOfMemoryIsTriedAgainAloneBeforeItFails) {
  test::TempDir dir;
  ConverterOptions options;
  options.outDir = dir.Path("out");
  options.batchOutputs = kPadsOutput | kLogOutput | kPngOutput;
  options.workers = 2;
  for (const char* name : {"a", "b", "c", "never"}) {
    options.drawings.push_back(
        test::DrawingBytes().Header(10, 10).Text(1, 1, 0, name).WriteTo(dir.Path(std::string(name) + ".dwg")));
  }
  std::mutex mutex;
  std::map<std::string, int> attempts;  // per PNG name
  const PictureFactory pictures = [&](const BuildSettings&, const PictureRequest& request, FileLedger&) {
    const std::lock_guard<std::mutex> lock(mutex);
    const int attempt = ++attempts[request.pngFile];
    // The first attempt of each runs out of memory; "never" always does.
    const bool fails = attempt == 1 || request.pngFile.find("never") != std::string::npos;
    return std::make_unique<NoPictures>(fails);
  };
  const auto [status, output] = RunBatch(options, pictures);

  EXPECT_EQ(status, 1);
  for (const char* name : {"a", "b", "c"}) {
    EXPECT_EQ(attempts[dir.Path("out/") + name + ".png"], 2) << name;
    // The second attempt replaced what the first wrote: they are its own.
    EXPECT_NE(output.find(dir.Path(std::string(name) + ".dwg") + ": converted\n"), std::string::npos) << output;
  }
  EXPECT_EQ(attempts[dir.Path("out/never.png")], 2);
  EXPECT_NE(output.find("[4/4] " + dir.Path("never.dwg") + ": Out of memory\n"), std::string::npos) << output;
  EXPECT_NE(output.find("dwg2pads: 3 of 4 drawings converted, 1 failed\n"), std::string::npos) << output;
}

// A drawing that runs out of memory for good is listed as failed in the
// folder's index, in place of what an earlier run said of it.
TEST(ConverterRun, TheIndexListsADrawingThatRanOutOfMemoryAsFailed) {
  test::TempDir dir;
  ConverterOptions options;
  options.outDir = dir.Path("out");
  options.batchOutputs = kPadsOutput | kPngOutput | kIndexOutput;
  options.drawings = {test::DrawingBytes().Header(10, 10).Text(1, 1, 0, "U17").WriteTo(dir.Path("never.dwg"))};
  const auto withPictures = [](bool outOfMemory) {
    return PictureFactory([outOfMemory](const BuildSettings&, const PictureRequest&, FileLedger&) {
      return std::make_unique<NoPictures>(outOfMemory);
    });
  };
  ASSERT_EQ(RunBatch(options, withPictures(false)).first, 0);
  const auto rows = [&] {
    const test::ProgramRun run = test::RunProgram(
        "/usr/bin/sqlite3", {dir.Path("out/index.sqlite"), "SELECT d.failure IS NULL, count(t.record) FROM drawings d "
                                                           "LEFT JOIN texts t ON t.drawing = d.id GROUP BY d.id"});
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
  };
  EXPECT_EQ(rows(), "1|1\n");

  const auto [status, output] = RunBatch(options, withPictures(true));
  EXPECT_EQ(status, 1) << output;
  EXPECT_EQ(rows(), "0|0\n");
  EXPECT_NE(test::ReadFileBytes(dir.Path("out/index.data.js")).find("\"Out of memory\""), std::string::npos);
}

// A drawing tried again may replace what its own first attempt wrote, and
// nothing else: not another drawing's output that one of its names leads to.
TEST(ConverterRun, ADrawingTriedAgainReplacesOnlyItsOwnOutputs) {
  test::TempDir dir;
  ConverterOptions options;
  options.outDir = dir.Path("out");
  options.batchOutputs = kPadsOutput | kPngOutput;
  options.workers = 1;
  for (const char* name : {"a", "b"}) {
    options.drawings.push_back(
        test::DrawingBytes().Header(10, 10).Text(1, 1, 0, name).WriteTo(dir.Path(std::string(name) + ".dwg")));
  }
  int attemptsOfB = 0;
  const PictureFactory pictures = [&](const BuildSettings&, const PictureRequest& request, FileLedger&) {
    const bool b = request.pngFile.find("b.png") != std::string::npos;
    if (b && ++attemptsOfB == 1) {
      // Once a is written, a name of b's leads to it (a link, or a name that
      // differs only in case on FAT).
      std::filesystem::create_symlink("a.txt", dir.Path("out/b.txt"));
      throw std::bad_alloc();
    }
    return std::make_unique<NoPictures>(false);
  };
  const auto [status, output] = RunBatch(options, pictures);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(attemptsOfB, 2);
  EXPECT_NE(output.find("[2/2] " + dir.Path("b.dwg") + ": Cannot create file " + dir.Path("out/b.txt") + "\n"),
            std::string::npos)
      << output;
  EXPECT_NE(test::ReadFileBytes(dir.Path("out/a.txt")).find("\r\na\r\n"), std::string::npos);
}

// The page's data, made from the catalogue alone and read back by Node: the
// list in the order the drawings went in (one replaced by a later run of
// the same outputs), each distinct text once and each drawing's as numbers
// into them, the title block, the places in parts, and the size of what the
// page loads whole.
TEST(ArchiveIndex, IsMadeFromTheCatalogueEachTextOnceWithTheDrawingsPlacesInParts) {
  test::TempDir dir;
  const std::string out = dir.Path("out");
  std::filesystem::create_directory(out);
  Catalogue catalogue(out);
  IndexEntry sheet;
  sheet.drawing = "arch/p1/S.DWG";
  sheet.source = "/srv/arch/p1/S.DWG";
  sheet.folder = "arch/p1";
  sheet.sheetX = 1000;
  sheet.sheetY = 800;
  sheet.texts = 5;
  sheet.picture = "S.png";
  sheet.pictureWidth = 905;
  sheet.pictureHeight = 641;
  sheet.outputs = {{"PADS", "arch/p1/S.txt"}, {"PNG", "arch/p1/S.png"}};
  sheet.textList = {{10, 10, 1, "R1", IndexTextBox{1, 2, 3, 4}},
                    {900, 700, 2, "DWG 4711", std::nullopt},   // in the title block, nearest the corner
                    {600, 450, 3, "M\xDCLLER", std::nullopt},  // in it, further away
                    {700, 500, 4, "   ", std::nullopt},          // blank: no title
                    {20, 20, 5, "OLD NOTE", std::nullopt}};
  IndexEntry other = sheet;
  other.drawing = "arch/p2/S.DWG";
  other.folder = "arch/p2";
  other.textList = {{5, 5, 1, "GND", std::nullopt}, {6, 6, 2, "R1", std::nullopt}};
  IndexEntry failed;
  failed.drawing = "gone.dwg";
  failed.failure = "No such drawing file gone.dwg";
  catalogue.Put(sheet, "arch/p1/S.index.json");
  catalogue.Put(failed, "gone.index.json");
  catalogue.Put(other, "arch/p2/S.index.json");
  sheet.textList.pop_back();  // the same outputs again, without the note: which is not published
  catalogue.Put(sheet, "arch/p1/S.index.json");

  FileLedger ledger(true);
  const ArchiveIndexWritten written = WriteArchiveIndex(out, catalogue, ledger);
  EXPECT_EQ(written.drawings, 3u);
  EXPECT_EQ(written.dataBytes, std::filesystem::file_size(out + "/index.data.js") +
                                   std::filesystem::file_size(out + "/index.texts.js"));
  // In parts of 40 bytes a drawing's places go on over several: read back, the same places.
  const std::string whole = test::RunProgram("/usr/bin/node", {TESTS_DIR "/index/read_index_data.js", out}).output;
  FileLedger again(true), back(true);  // each making of the page a run of its own
  WriteArchiveIndex(out, catalogue, again, 40);
  const std::string split = test::RunProgram("/usr/bin/node", {TESTS_DIR "/index/read_index_data.js", out}).output;
  const std::regex parts("\"parts\":\\[(-?[0-9]+),(-?[0-9]+)\\]");
  EXPECT_EQ(std::regex_replace(split, parts, ""), std::regex_replace(whole, parts, ""));
  bool spread = false;
  for (std::sregex_iterator at(split.begin(), split.end(), parts), end; at != end; ++at) {
    spread = spread || std::stoi((*at)[2]) > std::stoi((*at)[1]);
  }
  EXPECT_TRUE(spread) << split;
  // A part that cannot be saved (a folder in its place) fails the page
  // while other parts are being saved: each save ended, none left half
  // made, and the list still the one that names the parts on disk.
  const std::string listed = test::ReadFileBytes(out + "/index.data.js");
  std::filesystem::remove(out + "/index.places.1.js");
  std::filesystem::create_directory(out + "/index.places.1.js");
  FileLedger blocked(true);
  try {
    WriteArchiveIndex(out, catalogue, blocked, 40);
    ADD_FAILURE() << "a part in place of a folder was saved";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Kind(), FailureKind::CannotCreateFile);
  }
  for (const auto& file : std::filesystem::directory_iterator(out)) {
    EXPECT_NE(file.path().filename().string().rfind(".save-", 0), 0u) << file.path();
  }
  EXPECT_EQ(test::ReadFileBytes(out + "/index.data.js"), listed);
  std::filesystem::remove(out + "/index.places.1.js");
  WriteArchiveIndex(out, catalogue, back);
  EXPECT_EQ(test::ReadFileBytes(out + "/index.texts.js").find("OLD NOTE"), std::string::npos);
  // Removed from the catalogue as the README says, it leaves the search whole.
  const test::ProgramRun removed = test::RunProgram(
      "/usr/bin/sqlite3", {out + "/index.sqlite", "DELETE FROM strings WHERE id NOT IN (SELECT string FROM places); "
                                                  "INSERT INTO texts_search(texts_search) VALUES ('integrity-check'); "
                                                  "SELECT group_concat(text, '|') FROM strings"});
  EXPECT_EQ(removed.output, "R1|DWG 4711|M\xC3\x9CLLER|   |GND\n");
  const test::ProgramRun read = test::RunProgram("/usr/bin/node", {TESTS_DIR "/index/read_index_data.js", out});
  ASSERT_EQ(read.status, 0) << read.output;
  EXPECT_EQ(read.output,
            "{\"drawings\":["
            "{\"name\":\"gone.dwg\",\"path\":\"gone.dwg\",\"failed\":\"No such drawing file gone.dwg\",\"sheet\":[0,0],"
            "\"counts\":[0,0,0],\"lost\":false,\"losses\":\"\",\"picture\":null,\"outputs\":[],"
            "\"source\":\"\",\"title\":[],\"texts\":[],\"places\":[],\"parts\":[-1,-1]},"
            "{\"name\":\"S.DWG\",\"path\":\"arch/p2/S.DWG\",\"failed\":null,\"sheet\":[1000,800],\"counts\":[0,0,5],"
            "\"lost\":false,\"losses\":\"\",\"picture\":{\"file\":\"arch/p2/S.png\",\"w\":905,\"h\":641},"
            "\"outputs\":[[\"PADS\",\"arch/p2/S.txt\"],[\"PNG\",\"arch/p2/S.png\"]],\"source\":\"/srv/arch/p1/S.DWG\","
            "\"title\":[],\"texts\":[\"R1\",\"GND\"],"
            "\"places\":[[\"GND\",5,5,0,0,0,0],[\"R1\",6,6,0,0,0,0]],\"parts\":[0,0]},"
            "{\"name\":\"S.DWG\",\"path\":\"arch/p1/S.DWG\",\"failed\":null,\"sheet\":[1000,800],\"counts\":[0,0,5],"
            "\"lost\":false,\"losses\":\"\",\"picture\":{\"file\":\"arch/p1/S.png\",\"w\":905,\"h\":641},"
            "\"outputs\":[[\"PADS\",\"arch/p1/S.txt\"],[\"PNG\",\"arch/p1/S.png\"]],\"source\":\"/srv/arch/p1/S.DWG\","
            "\"title\":[\"DWG 4711\",\"M\xC3\x9CLLER\"],\"texts\":[\"R1\",\"DWG 4711\",\"M\xC3\x9CLLER\",\"   \"],"
            "\"places\":[[\"R1\",10,10,1,2,3,4],[\"DWG 4711\",900,700,0,0,0,0],[\"M\xC3\x9CLLER\",600,450,0,0,0,0],"
            "[\"   \",700,500,0,0,0,0]],\"parts\":[0,0]}]}");
}

// A drawing of a 100 x 100 sheet holding `texts`, a record each, in order.
IndexEntry EntryWith(const std::string& drawing, const std::vector<std::string>& texts) {
  IndexEntry e;
  e.drawing = drawing;
  e.sheetX = e.sheetY = 100;
  for (std::size_t i = 0; i < texts.size(); ++i) e.textList.push_back({1, 2, static_cast<std::int32_t>(i), texts[i], std::nullopt});
  e.texts = texts.size();
  return e;
}

// What sqlite3 prints for `sql` on OUTDIR `out`'s catalogue.
std::string Catalogued(const std::string& out, const std::string& sql) {
  const test::ProgramRun read = test::RunProgram("/usr/bin/sqlite3", {out + "/index.sqlite", sql});
  EXPECT_EQ(read.status, 0) << read.output;
  return read.output;
}

// Two runs into one catalogue, each giving the texts new to it ids of its
// own: where the other has taken the id, or added the text, meanwhile, the
// drawing's texts go in under the catalogue's ids all the same.
TEST(Catalogue, TextsTwoRunsAddAtOnceKeepOneIdEach) {
  test::TempDir dir;
  const std::string out = dir.Path("out");
  std::filesystem::create_directory(out);
  Catalogue first(out), second(out);
  const auto entry = [](const std::string& name, const std::vector<std::string>& texts) {
    return EntryWith(name + ".dwg", texts);
  };
  // Each begins its ids after the same last text; each drawing written (Flush) before the next.
  first.Put(entry("a", {}), "a.index.json");
  first.Flush();
  second.Put(entry("b", {}), "b.index.json");
  second.Flush();
  first.Put(entry("c", {"X", "Z"}), "c.index.json");
  first.Flush();
  second.Put(entry("d", {"Y", "Y", "X"}), "d.index.json");  // its first id taken, then its X already there
  second.Flush();
  second.Put(entry("e", {"X", "W"}), "e.index.json");
  second.Flush();
  EXPECT_EQ(Catalogued(out, "PRAGMA integrity_check; SELECT count(*), count(DISTINCT text) FROM strings; "
                            "SELECT d.name, group_concat(t.text, ' ') FROM drawings d JOIN texts t "
                            "ON t.drawing = d.id GROUP BY d.id ORDER BY d.id"),
            "ok\n4|4\nc.dwg|X Z\nd.dwg|Y Y X\ne.dwg|X W\n");
}

// Texts new to the catalogue go in as their group commits: a text too long
// for the run to keep the id of, shared by drawings of one group, is one
// text; a group of more new texts than it holds back is committed early;
// every text is searched.
TEST(Catalogue, TextsNewToAGroupGoInOnceEachAndAreSearched) {
  test::TempDir dir;
  const std::string out = dir.Path("out");
  std::filesystem::create_directory(out);
  const std::string longText = "LONG " + std::string(80, 'L');
  {
    Catalogue catalogue(out);
    catalogue.Put(EntryWith("a.dwg", {longText, "X"}), "a.index.json");
    catalogue.Put(EntryWith("b.dwg", {longText}), "b.index.json");
    catalogue.Put(EntryWith("c.dwg", {"X", longText}), "c.index.json");
    // 6 drawings of 3,000 texts new to the catalogue each: 18,000, more than a group holds back.
    for (int d = 0; d < 6; ++d) {
      std::vector<std::string> texts;
      for (int t = 0; t < 3000; ++t) texts.push_back("N" + std::to_string(d) + "_" + std::to_string(t));
      catalogue.Put(EntryWith("n" + std::to_string(d) + ".dwg", texts), "n" + std::to_string(d) + ".index.json");
    }
    catalogue.Flush();
  }
  EXPECT_EQ(Catalogued(out, "PRAGMA integrity_check; SELECT count(*), count(DISTINCT text) FROM strings; "
                            "SELECT d.name, group_concat(t.text, ' ') FROM drawings d JOIN texts t ON t.drawing = d.id "
                            "WHERE d.name < 'd' GROUP BY d.id ORDER BY d.id; "
                            "SELECT count(*) FROM texts WHERE text LIKE 'N%'; "
                            "INSERT INTO texts_search(texts_search) VALUES ('integrity-check'); "
                            "SELECT count(*) FROM texts_search WHERE texts_search MATCH 'long OR n5_2999 OR x'"),
            "ok\n18002|18002\na.dwg|" + longText + " X\nb.dwg|" + longText + "\nc.dwg|X " + longText +
                "\n18000\n3\n");
}

// A drawing too large to pack ahead, whose texts fail to be read again as
// its rows go in, fails alone: the drawings put before it, written by the
// catalogue's thread, stay.
TEST(Catalogue, ADrawingWrittenByItsOwnPutFailsAloneNotWithTheDrawingsBefore) {
  test::TempDir dir;
  const std::string out = dir.Path("out");
  std::filesystem::create_directory(out);
  std::string lost;
  {
    Catalogue catalogue(out);
    for (int d = 0; d < 5; ++d) {
      catalogue.Put(EntryWith("s" + std::to_string(d) + ".dwg", {"T" + std::to_string(d)}),
                    "s" + std::to_string(d) + ".index.json");
    }
    IndexEntry large = EntryWith("large.dwg", {});
    large.texts = 5000;  // more texts new to the run than a drawing packs ahead
    int handed = 0;
    EXPECT_THROW(catalogue.Put(large, "large.index.json",
                               [&](const std::function<void(const IndexText&)>& each) {
                                 if (++handed == 2) throw std::runtime_error("its texts could not be read again");
                                 for (int t = 0; t < 5000; ++t) each({1, 2, t, "L" + std::to_string(t), std::nullopt});
                               }),
                 std::runtime_error);
    try {
      catalogue.Flush();
    } catch (const std::exception& error) {
      lost = error.what();
    }
  }
  EXPECT_EQ(lost, "");
  EXPECT_EQ(Catalogued(out, "PRAGMA integrity_check; SELECT group_concat(name, ' ') FROM drawings"),
            "ok\ns0.dwg s1.dwg s2.dwg s3.dwg s4.dwg\n");
}

// Texts whose bytes differ but read alike (a line end the page does not
// show, two control bytes each shown as a box) are one text of the catalogue.
TEST(Catalogue, BytesThatReadAlikeAreOneText) {
  test::TempDir dir;
  const std::string out = dir.Path("out");
  std::filesystem::create_directory(out);
  {
    Catalogue catalogue(out);
    catalogue.Put(EntryWith("a.dwg", {"R1", "R\r1", "\x01", "\x02", "R1\n"}), "a.index.json");
    catalogue.Flush();
  }
  EXPECT_EQ(Catalogued(out, "SELECT count(*) FROM strings; SELECT group_concat(t.text, ' ') FROM texts t"),
            "2\nR1 R1 \uFFFD \uFFFD R1\n");
}

// Workers putting drawings at once: their rows go in together, each
// drawing whole, texts new to several of them once; the page, made after,
// lists every one.
TEST(Catalogue, DrawingsPutAtOnceAllGoInWholeWithEachTextOnce) {
  test::TempDir dir;
  const std::string out = dir.Path("out");
  std::filesystem::create_directory(out);
  Catalogue catalogue(out);
  constexpr int kWorkers = 8, kEach = 50;
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int d = 0; d < kEach; ++d) {
        const std::string name = std::to_string(w) + "-" + std::to_string(d) + ".dwg";
        // Shared by every drawing, by this worker's, and its own alone.
        catalogue.Put(EntryWith(name, {"GND", "W" + std::to_string(w), name, "N" + std::to_string(d)}),
                      name + ".index.json");
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  FileLedger ledger(true);
  EXPECT_EQ(WriteArchiveIndex(out, catalogue, ledger).drawings, std::size_t{kWorkers * kEach});
  // 1 + 8 + 400 + 50 texts, each once; no drawing's texts but its own four.
  EXPECT_EQ(Catalogued(out, "PRAGMA integrity_check; SELECT count(*), count(DISTINCT text) FROM strings; "
                            "SELECT count(*) FROM drawings d WHERE (SELECT group_concat(text, ' ') FROM texts t "
                            "WHERE t.drawing = d.id) != 'GND W' || substr(d.name, 1, instr(d.name, '-') - 1) || ' ' "
                            "|| d.name || ' N' || substr(d.name, instr(d.name, '-') + 1, length(d.name) - "
                            "instr(d.name, '-') - 4)"),
            "ok\n459|459\n0\n");
}

// The catalogue's log is copied into the file as a run goes on, not only
// when it ends: a run of many drawings keeps it at a few thousand pages.
TEST(Catalogue, ItsLogStaysAFewMegabytesThroughALongRun) {
  test::TempDir dir;
  const std::string out = dir.Path("out");
  std::filesystem::create_directory(out);
  Catalogue catalogue(out);
  IndexEntry entry;
  entry.sheetX = entry.sheetY = 1000;
  for (std::int32_t i = 0; i < 1000; ++i) entry.textList.push_back({i, i, i, "NET" + std::to_string(i % 50), std::nullopt});
  std::uintmax_t largest = 0;
  for (int d = 0; d < 1500; ++d) {  // about 6 pages a drawing
    entry.drawing = "d" + std::to_string(d) + ".dwg";
    catalogue.Put(entry, "d" + std::to_string(d) + ".index.json");
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(out + "/index.sqlite-wal", error);
    if (!error) largest = std::max(largest, size);
  }
  catalogue.Flush();
  EXPECT_GT(largest, 0u);
  EXPECT_LT(largest, std::uintmax_t{16} << 20);  // never copied, it would hold some 9,000 pages (36 MiB)
}

// A drawing's texts for the index, kept past a little memory in a file with
// no name in $TMPDIR (or, where none can be made there, in memory): read
// back as they went in, with the boxes filled in once.
TEST(IndexTextSpool, GivesBackEveryTextAsItCameWithItsBoxFromAFileOrFromMemory) {
  test::TempDir dir;
  const char* before = std::getenv("TMPDIR");
  const std::string kept = before ? before : "";
  for (const std::string& folder : {dir.Root().string(), dir.Path("no such folder")}) {
    SCOPED_TRACE(folder);
    ::setenv("TMPDIR", folder.c_str(), 1);
    IndexTextSpool spool(256);
    spool.ScanStarted("d.dwg");
    for (int i = 0; i < 1000; ++i) {
      TextRecord text;
      text.X = i;
      text.Y = -i;
      text.TextHeight = 1 + i % 6;
      text.Text = std::string(static_cast<std::size_t>(i % 40), static_cast<char>('A' + i % 26));
      spool.TextDecoded(text, 2 * i);
    }
    EXPECT_EQ(spool.OnDisk(), folder == dir.Root().string());
    spool.FillBoxes([](std::int32_t x, std::int32_t y, std::int32_t height, std::string_view bytes)
                        -> std::optional<IndexTextBox> {
      if (x % 2) return std::nullopt;
      return IndexTextBox{x, y, height, static_cast<int>(bytes.size())};
    });
    int i = 0;
    spool.ForEach([&](const IndexText& t) {
      EXPECT_EQ(t.x, i);
      EXPECT_EQ(t.y, -i);
      EXPECT_EQ(t.record, 2 * i);
      EXPECT_EQ(t.bytes, std::string(static_cast<std::size_t>(i % 40), static_cast<char>('A' + i % 26)));
      EXPECT_EQ(t.box.has_value(), i % 2 == 0);
      if (t.box) EXPECT_EQ(t.box->width, 1 + i % 6);
      ++i;
    });
    EXPECT_EQ(i, 1000);
  }
  if (before) ::setenv("TMPDIR", kept.c_str(), 1);
  else ::unsetenv("TMPDIR");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Root()), std::filesystem::directory_iterator()), 0)
      << "the file has no name";
}

}  // namespace
}  // namespace dwg
