// The archive's catalogue, OUTDIR/index.sqlite, read by sqlite3 as an
// outside reader: a drawing's facts, outputs and texts, searched with case
// and accents folded; runs at once into one folder, a run killed part-way,
// and a file planted under its name.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/drawing_bytes.h"
#include "support/run_program.h"
#include "support/sample_drawings.h"
#include "support/temp_dir.h"

namespace dwg {
namespace {

namespace fs = std::filesystem;

class CatalogueTest : public ::testing::Test {
 protected:
  // What sqlite3 prints for `sql` (its rows, one a line, fields split by |).
  std::string Query(const std::string& sql) {
    const test::ProgramRun run = test::RunProgram("/usr/bin/sqlite3", {dir.Path("out/index.sqlite"), sql});
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
  }
  test::ProgramRun Convert(std::vector<std::string> args) {
    args.insert(args.begin(), {"-d", dir.Path("out"), "--write", "pads,index"});
    return test::RunProgram(DWG2PADS_PATH, args);
  }
  test::TempDir dir;
};

TEST_F(CatalogueTest, HoldsEachDrawingsFactsOutputsAndTextsAndFindsThemFolded) {
  fs::create_directories(dir.Path("arch/pr\xFC" "f"));
  const std::string sheet = test::DrawingBytes()
                                .Header(400, 300)
                                .Line(1, 1, 50, 0)
                                .Component(5, 5, 10, 10, 1, 1)
                                .Text(10, 20, 0, "M\xDCLLER GmbH")  // Latin-1
                                .Text(30, 40, 0, "NET CLOCK IN")
                                .WriteTo(dir.Path("arch/pr\xFC" "f/SHEET1.dwg"));
  ASSERT_EQ(Convert({"--relative", sheet, dir.Path("missing.dwg")}).status, 1);
  const std::string path = sheet.substr(1);  // as --relative keeps it: the leading / dropped
  EXPECT_EQ(Query("PRAGMA integrity_check; PRAGMA user_version; PRAGMA journal_mode;"), "ok\n3\nwal\n");
  EXPECT_EQ(Query("SELECT name, sheet_x, sheet_y, lines, outlines, texts, lost_something, failure IS NULL "
                  "FROM drawings WHERE failure IS NULL"),
            "SHEET1.dwg|400|300|1|1|2|0|1\n");
  EXPECT_EQ(Query("SELECT path, failure FROM drawings WHERE failure IS NOT NULL"),
            dir.Path("missing.dwg") + "|No such drawing file " + dir.Path("missing.dwg") + "\n");
  // Names are UTF-8, their bytes read as Latin-1 where they are not; the bytes as given kept too.
  EXPECT_NE(Query("SELECT path FROM drawings WHERE failure IS NULL").find("pr\xC3\xBC" "f/SHEET1.dwg"), std::string::npos);
  EXPECT_EQ(Query("SELECT hex(path_bytes) = hex(CAST(X'" + [&] {
              std::string hex;
              for (const unsigned char c : sheet) {
                char two[3];
                std::snprintf(two, sizeof two, "%02X", c);
                hex += two;
              }
              return hex;
            }() + "' AS BLOB)) FROM drawings WHERE failure IS NULL"),
            "1\n");
  std::string folder = fs::path(path).parent_path().string();
  folder.replace(folder.find("pr\xFC"), 3, "pr\xC3\xBC");
  EXPECT_EQ(Query("SELECT kind || ' ' || file FROM outputs ORDER BY kind"),
            "PADS " + folder + "/SHEET1.txt\nPNG " + folder + "/SHEET1.png\n");
  // Searched as a user types: case and accents folded, phrases whole.
  const auto found = [&](const std::string& words) {
    return Query("SELECT t.record || ' ' || t.x || ',' || t.y || ' ' || t.text FROM texts t WHERE t.string IN "
                 "(SELECT rowid FROM texts_search WHERE texts_search MATCH '" + words + "') ORDER BY t.record");
  };
  EXPECT_EQ(found("muller"), "2 10,20 M\xC3\x9CLLER GmbH\n");
  EXPECT_EQ(found("\"clock in\""), "3 30,40 NET CLOCK IN\n");
  EXPECT_EQ(found("\"in clock\""), "");

  // Converted again, by another name for the same outputs: its rows
  // replaced, not added to.
  const std::string again = dir.Path("arch/./pr\xFC" "f/../pr\xFC" "f/SHEET1.dwg");
  ASSERT_EQ(Convert({"--relative", dir.Path("arch/pr\xFC" "f//SHEET1.dwg")}).status, 0);
  EXPECT_EQ(Query("SELECT count(*) FROM drawings; SELECT count(*) FROM texts; SELECT count(*) FROM outputs;"),
            "2\n2\n2\n");
  EXPECT_EQ(found("gmbh"), "2 10,20 M\xC3\x9CLLER GmbH\n");
  EXPECT_EQ(Convert({"--relative", again}).status, 2);  // a .. stays refused
}

// Two runs at once into one folder (a job array over a shared OUTDIR), and a
// run killed part-way: every drawing of both runs is there, each whole, and
// the database is sound.
TEST_F(CatalogueTest, RunsAtOnceLoseNoDrawingAndAKilledRunLeavesItSound) {
  std::vector<std::string> first, second;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    const std::string name = dir.Path("d" + std::to_string(seed) + ".dwg");
    test::WriteFileBytes(name, test::RandomDrawing(seed, 300));
    (seed % 2 ? first : second).push_back(name);
  }
  first.insert(first.begin(), {"-d", dir.Path("out"), "--write", "pads,index"});
  second.insert(second.begin(), {"-d", dir.Path("out"), "--write", "pads,index"});
  fs::create_directory(dir.Path("out"));
  test::StartedProgram one(DWG2PADS_PATH, first), two(DWG2PADS_PATH, second);
  EXPECT_EQ(one.Wait().status, 0);
  EXPECT_EQ(two.Wait().status, 0);
  EXPECT_EQ(Query("PRAGMA integrity_check; SELECT count(*) FROM drawings;"), "ok\n40\n");
  // Whichever ended last made the page with every drawing of both.
  const std::string page = test::ReadFileBytes(dir.Path("out/index.data.js"));
  std::size_t listed = 0;
  for (std::size_t at = 0; (at = page.find("\n[\"", at)) != std::string::npos; ++at) ++listed;
  EXPECT_EQ(listed, 40u);
  EXPECT_EQ(Query("INSERT INTO texts_search(texts_search) VALUES ('integrity-check'); SELECT count(*) FROM "
                  "drawings d WHERE texts != (SELECT count(*) FROM texts t WHERE t.drawing = d.id)"),
            "0\n");

  // Killed once it has put some drawings in: those are whole, the file sound.
  std::vector<std::string> many{"-d", dir.Path("out"), "--write", "pads,index"};
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    many.push_back(dir.Path("k" + std::to_string(seed) + ".dwg"));
    test::WriteFileBytes(many.back(), test::RandomDrawing(seed + 1000, 3000));
  }
  test::StartedProgram killed(DWG2PADS_PATH, many);
  for (int i = 0; i < 2400 && !fs::exists(dir.Path("out/k3.txt")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  killed.Signal(SIGKILL);
  EXPECT_EQ(killed.Wait().signal, SIGKILL);
  EXPECT_EQ(Query("PRAGMA integrity_check;"), "ok\n");
  EXPECT_EQ(Query("SELECT count(*) >= 40 FROM drawings; SELECT count(*) FROM drawings d WHERE texts != "
                  "(SELECT count(*) FROM texts t WHERE t.drawing = d.id)"),
            "1\n0\n");
}

// A drawing whose rows the catalogue refuses (here by a trigger planted
// with sqlite3): the drawings after it go in, and the run ends saying how
// many converted drawings are not in the catalogue, which first and why.
TEST_F(CatalogueTest, ADrawingWhoseRowsCannotGoInLeavesTheOthersAndTheRunSaysSo) {
  std::vector<std::string> drawings;
  for (const char* name : {"good1", "bad", "good2"}) {
    drawings.push_back(test::DrawingBytes().Header(10, 10).Text(1, 1, 0, name).WriteTo(dir.Path(std::string(name) + ".dwg")));
  }
  ASSERT_EQ(Convert({drawings[0]}).status, 0);
  Query("CREATE TRIGGER refuse BEFORE INSERT ON drawings WHEN new.name = 'bad.dwg' "
        "BEGIN SELECT RAISE(ABORT, 'refused here'); END;");
  const test::ProgramRun run = Convert({"-j", "1", drawings[0], drawings[1], drawings[2]});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("dwg2pads: the catalogue " + dir.Path("out/index.sqlite") + " lost the rows of 1 converted "
                            "drawing (" + drawings[1] + ": Cannot write the catalogue " + dir.Path("out/index.sqlite") +
                            ": refused here): convert them again\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(Query("PRAGMA integrity_check; SELECT group_concat(name, ' ') FROM (SELECT name FROM drawings ORDER BY id)"),
            "ok\ngood1.dwg good2.dwg\n");
}

// A catalogue an earlier version made (every text a row of its own) is
// brought up to this one by the next run: its drawings, texts and outputs
// kept, searched and listed as the new ones are.
TEST_F(CatalogueTest, AnOlderCatalogueIsBroughtUpToDateKeepingItsDrawings) {
  fs::create_directory(dir.Path("out"));
  ASSERT_EQ(test::RunProgram("/usr/bin/sqlite3", {dir.Path("out/index.sqlite"), R"SQL(
CREATE TABLE drawings (id INTEGER PRIMARY KEY, entry BLOB NOT NULL UNIQUE, path TEXT NOT NULL,
  path_bytes BLOB NOT NULL, name TEXT NOT NULL, folder TEXT NOT NULL, sheet_x INTEGER, sheet_y INTEGER,
  lines INTEGER, outlines INTEGER, texts INTEGER, lost_something INTEGER NOT NULL, losses TEXT, failure TEXT,
  picture TEXT);
CREATE TABLE outputs (drawing INTEGER NOT NULL REFERENCES drawings(id), kind TEXT NOT NULL, file TEXT NOT NULL);
CREATE INDEX outputs_of ON outputs(drawing);
CREATE TABLE texts (id INTEGER PRIMARY KEY, drawing INTEGER NOT NULL REFERENCES drawings(id),
  record INTEGER NOT NULL, x INTEGER NOT NULL, y INTEGER NOT NULL, text TEXT NOT NULL);
CREATE INDEX texts_of ON texts(drawing);
CREATE VIRTUAL TABLE texts_search USING fts5(text, content='texts', content_rowid='id',
  tokenize='unicode61 remove_diacritics 2');
CREATE TRIGGER texts_added AFTER INSERT ON texts BEGIN
  INSERT INTO texts_search(rowid, text) VALUES (new.id, new.text); END;
CREATE TRIGGER texts_removed AFTER DELETE ON texts BEGIN
  INSERT INTO texts_search(texts_search, rowid, text) VALUES ('delete', old.id, old.text); END;
PRAGMA user_version = 1;
INSERT INTO drawings VALUES (7, CAST('old.index.json' AS BLOB), 'old.dwg', CAST('old.dwg' AS BLOB), 'old.dwg', '',
  100, 80, 1, 0, 2, 0, '', NULL, 'old.png');
INSERT INTO outputs VALUES (7, 'PADS', 'old.txt'), (7, 'PNG', 'old.png'), (7, 'log', 'café.log');
INSERT INTO texts (drawing, record, x, y, text) VALUES (7, 1, 10, 20, 'ÉTUDE'), (7, 2, 30, 40, 'VCC');
)SQL"}).status, 0);
  test::WriteFileBytes(dir.Path("out/caf\xE9.log"), "a log whose name is Latin-1, as it was given");
  const std::string drawing = test::DrawingBytes().Header(10, 10).Text(1, 1, 0, "VCC").WriteTo(dir.Path("new.dwg"));
  ASSERT_EQ(Convert({drawing}).status, 0);
  EXPECT_EQ(Query("PRAGMA integrity_check; PRAGMA user_version;"), "ok\n3\n");
  EXPECT_EQ(Query("SELECT d.name, t.record, t.x, t.y, t.text FROM texts t JOIN drawings d ON d.id = t.drawing "
                  "WHERE t.string IN (SELECT rowid FROM texts_search WHERE texts_search MATCH 'etude OR vcc') "
                  "ORDER BY d.id, t.record"),
            "old.dwg|1|10|20|\xC3\x89TUDE\nold.dwg|2|30|40|VCC\nnew.dwg|0|1|1|VCC\n");
  EXPECT_EQ(Query("SELECT count(*) FROM strings"), "2\n");  // VCC once
  const std::string data = test::ReadFileBytes(dir.Path("out/index.data.js"));
  EXPECT_NE(data.find("[\"old.dwg\",\"old.dwg\",null,100,80,1,0,2,false,\"\",\"old.png\""), std::string::npos) << data;
  // Its links made from the files that are there: the log's name as its bytes.
  EXPECT_NE(data.find("[[\"PADS\",\"old.txt\"],[\"PNG\",\"old.png\"],[\"log\",\"caf%E9.log\"]]"), std::string::npos)
      << data;
}

// A catalogue of version 2 (a row for each text, with its box) is packed
// by the next run: its texts read back through the same views, in the same
// order, its title blocks chosen as a run now chooses them.
TEST_F(CatalogueTest, ACatalogueOfARowForEachTextIsPackedKeepingItsTextsAndBoxes) {
  fs::create_directory(dir.Path("out"));
  ASSERT_EQ(test::RunProgram("/usr/bin/sqlite3", {dir.Path("out/index.sqlite"), R"SQL(
CREATE TABLE drawings (id INTEGER PRIMARY KEY, entry BLOB NOT NULL UNIQUE, path TEXT NOT NULL,
  path_bytes BLOB NOT NULL, name TEXT NOT NULL, folder TEXT NOT NULL, sheet_x INTEGER, sheet_y INTEGER,
  lines INTEGER, outlines INTEGER, texts INTEGER, lost_something INTEGER NOT NULL, losses TEXT, failure TEXT,
  picture TEXT, source BLOB, picture_link TEXT, picture_width INTEGER, picture_height INTEGER);
CREATE TABLE outputs (drawing INTEGER NOT NULL REFERENCES drawings(id), kind TEXT NOT NULL, file TEXT NOT NULL,
  link TEXT);
CREATE INDEX outputs_of ON outputs(drawing);
CREATE TABLE settings (name TEXT PRIMARY KEY, value);
INSERT INTO settings VALUES ('entry files added', 1);
CREATE TABLE strings (id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE);
CREATE TABLE places (drawing INTEGER NOT NULL REFERENCES drawings(id), record INTEGER NOT NULL, x INTEGER NOT NULL,
  y INTEGER NOT NULL, string INTEGER NOT NULL REFERENCES strings(id), box_x INTEGER, box_y INTEGER,
  box_width INTEGER, box_height INTEGER, PRIMARY KEY (drawing, record)) WITHOUT ROWID;
CREATE VIEW texts AS SELECT places.drawing AS drawing, places.record AS record, places.x AS x,
  places.y AS y, places.string AS string, strings.text AS text FROM places JOIN strings ON strings.id = places.string;
CREATE VIRTUAL TABLE texts_search USING fts5(text, content='strings', content_rowid='id',
  tokenize='unicode61 remove_diacritics 2');
CREATE TRIGGER strings_added AFTER INSERT ON strings BEGIN
  INSERT INTO texts_search(rowid, text) VALUES (new.id, new.text); END;
CREATE TRIGGER strings_removed AFTER DELETE ON strings BEGIN
  INSERT INTO texts_search(texts_search, rowid, text) VALUES ('delete', old.id, old.text); END;
PRAGMA user_version = 2;
INSERT INTO drawings VALUES (3, CAST('a.index.json' AS BLOB), 'a.dwg', CAST('a.dwg' AS BLOB), 'a.dwg', '',
  1000, 800, 0, 0, 3, 0, '', NULL, 'a.png', NULL, 'a.png', 905, 641);
INSERT INTO drawings VALUES (4, CAST('b.index.json' AS BLOB), 'b.dwg', CAST('b.dwg' AS BLOB), 'b.dwg', '',
  NULL, NULL, NULL, NULL, NULL, 0, NULL, 'No such drawing file b.dwg', NULL, NULL, NULL, NULL, NULL);
INSERT INTO strings (text) VALUES ('R1'), ('DWG 4711'), ('  MÜLLER ');
INSERT INTO places VALUES (3, 2, 900, 700, 2, NULL, NULL, NULL, NULL), (3, 1, 10, 10, 1, 1, 2, 3, 4),
  (3, 5, 600, 450, 3, NULL, NULL, NULL, NULL);
)SQL"}).status, 0);
  const std::string drawing = test::DrawingBytes().Header(10, 10).Text(1, 1, 0, "R1").WriteTo(dir.Path("new.dwg"));
  ASSERT_EQ(Convert({drawing}).status, 0);
  EXPECT_EQ(Query("PRAGMA integrity_check; PRAGMA user_version;"), "ok\n3\n");
  EXPECT_EQ(Query("SELECT drawing, record, x, y, string, box_x, box_y, box_width, box_height FROM places "
                  "WHERE drawing = 3"),
            "3|1|10|10|1|1|2|3|4\n3|2|900|700|2||||\n3|5|600|450|3||||\n");
  EXPECT_EQ(Query("SELECT d.name, t.text FROM texts t JOIN drawings d ON d.id = t.drawing WHERE t.string IN "
                  "(SELECT rowid FROM texts_search WHERE texts_search MATCH 'muller OR r1') ORDER BY d.id, t.record"),
            "a.dwg|R1\na.dwg|  M\xC3\x9CLLER \nnew.dwg|R1\n");
  EXPECT_EQ(Query("SELECT id, title FROM drawings ORDER BY id"),
            "3|[\"DWG 4711\",\"M\xC3\x9CLLER\"]\n4|\n5|[]\n");
  const std::string data = test::ReadFileBytes(dir.Path("out/index.data.js"));
  EXPECT_NE(data.find("[\"DWG 4711\",\"M\xC3\x9CLLER\"]"), std::string::npos) << data;
}

// An OUTDIR whose index an earlier dwg2pads kept in entry files beside the
// outputs (before the catalogue): its drawings go into the catalogue when
// it is made, texts, places and links as they were; an entry that is not
// what dwg2pads wrote is passed over; a later run adds nothing again.
TEST_F(CatalogueTest, AnIndexOfEntryFilesGoesIntoTheCatalogueWhenItIsMade) {
  fs::create_directories(dir.Path("out/arch/pr\xFC" "f"));
  test::WriteFileBytes(dir.Path("out/arch/pr\xFC" "f/S.index.json"),
                       "{\"name\":\"S.dwg\",\"drawing\":\"arch/pr\\\\xFCf/S.dwg\",\"failed\":null,\"sheet\":[400,300],"
                       "\"counts\":[1,0,2],\"lost\":false,\"losses\":\"\",\"picture\":{\"file\":\"arch/pr%FCf/S.png\","
                       "\"w\":905,\"h\":641},\"outputs\":[[\"PADS\",\"arch/pr%FCf/S.txt\"],[\"PNG\",\"arch/pr%FCf/S.png\"]],"
                       "\"texts\":[[10,20,\"M\xC3\x9CLLER\",1,2,3,4],[30,40,\"VCC\xEF\xBF\xBD\"]]}");
  test::WriteFileBytes(dir.Path("out/gone.index.json"),
                       "{\"name\":\"gone.dwg\",\"drawing\":\"gone.dwg\",\"failed\":\"No such drawing file gone.dwg\"}");
  test::WriteFileBytes(dir.Path("out/weird.index.json"), "{\"name\":\"w\",\"texts\":[],\"failed\":{\"toString\":1}}");
  const std::string drawing = test::DrawingBytes().Header(10, 10).Text(1, 1, 0, "NEW").WriteTo(dir.Path("new.dwg"));
  test::ProgramRun run = Convert({drawing});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.rfind("dwg2pads: 2 drawings of " + dir.Path("out") + "'s earlier index added to its catalogue\n", 0),
            0u)
      << run.output;
  EXPECT_EQ(Query("SELECT name, sheet_x, texts, failure, picture_link, (SELECT group_concat(link) FROM outputs o "
                  "WHERE o.drawing = d.id), (SELECT group_concat(s.text || ' ' || x || ' ' || y || ' ' || "
                  "(box_width IS NOT NULL), '; ') FROM places p JOIN strings s ON s.id = p.string "
                  "WHERE p.drawing = d.id) FROM drawings d ORDER BY id"),
            "S.dwg|400|2||arch/pr%FCf/S.png|arch/pr%FCf/S.txt,arch/pr%FCf/S.png|M\xC3\x9CLLER 10 20 1; VCC\xEF\xBF\xBD 30 40 0\n"
            "gone.dwg|||No such drawing file gone.dwg|||\n"
            "new.dwg|10|1||new.png|new.txt,new.png|NEW 1 1 1\n");
  run = Convert({drawing});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("earlier index"), std::string::npos) << run.output;
  EXPECT_EQ(Query("SELECT count(*) FROM drawings"), "3\n");
  // As the run that made it left it when it was killed before the entries were in: the next adds them.
  Query("UPDATE settings SET value = 0; DELETE FROM drawing_texts; DELETE FROM outputs; DELETE FROM drawings;");
  run = Convert({drawing});
  EXPECT_NE(run.output.find("dwg2pads: 2 drawings of "), std::string::npos) << run.output;
  EXPECT_EQ(Query("SELECT count(*) FROM drawings"), "3\n");
}

// Workers of a job array, each into an OUTDIR of its own: their outputs
// copied into one, their catalogues added to its own, the page lists every
// drawing once, links and all; a shard added again replaces its rows; a
// file that is not a catalogue is refused, nothing added.
TEST_F(CatalogueTest, ShardsCatalogueIsOneOnceTheirOutputsAreCopiedTogether) {
  for (int shard = 1; shard <= 2; ++shard) {
    const std::string name = "arch/p" + std::to_string(shard) + "/SHEET1.DWG";
    fs::create_directories(dir.Path("arch/p" + std::to_string(shard)));
    test::DrawingBytes().Header(100, 80).Text(5, 5, 0, shard == 1 ? "ONE" : "TWO").WriteTo(dir.Path(name));
    const test::ProgramRun run = test::RunProgram(
        "/bin/sh", {"-c", "cd \"$1\" && exec \"$0\" -d \"$2\" --relative --write pads,index \"$3\"", DWG2PADS_PATH,
                    dir.Root().string(), "shard" + std::to_string(shard), name});
    ASSERT_EQ(run.status, 0) << run.output;
  }
  fs::create_directory(dir.Path("out"));
  for (const char* shard : {"shard1", "shard2"}) {
    ASSERT_EQ(test::RunProgram("/bin/sh", {"-c", "cp -R \"$0\"/arch \"$1\"", dir.Path(shard), dir.Path("out")}).status, 0);
  }
  const std::vector<std::string> both{"-d", dir.Path("out"), "--add-catalogue", dir.Path("shard1/index.sqlite"),
                                      "--add-catalogue", dir.Path("shard2/index.sqlite")};
  test::ProgramRun run = test::RunProgram(DWG2PADS_PATH, both);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "dwg2pads: 1 drawing added from " + dir.Path("shard1/index.sqlite") +
                            "\ndwg2pads: 1 drawing added from " + dir.Path("shard2/index.sqlite") + "\n");
  run = test::RunProgram(DWG2PADS_PATH, both);  // again: replaced, not added to
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Query("PRAGMA integrity_check; SELECT path, (SELECT group_concat(text) FROM texts t WHERE t.drawing = d.id) "
                  "FROM drawings d ORDER BY path"),
            "ok\narch/p1/SHEET1.DWG|ONE\narch/p2/SHEET1.DWG|TWO\n");
  const std::string data = test::ReadFileBytes(dir.Path("out/index.data.js"));
  for (const char* link : {"\"arch/p1/SHEET1.txt\"", "\"arch/p2/SHEET1.png\""}) {
    EXPECT_NE(data.find(link), std::string::npos) << link;
    EXPECT_TRUE(fs::exists(dir.Path("out/") + std::string(link).substr(1, std::strlen(link) - 2))) << link;
  }
  // Read as it lies: nothing written beside it (a shard may be another user's, or read-only).
  for (const char* beside : {"-wal", "-shm", "-journal"}) {
    EXPECT_FALSE(fs::exists(dir.Path("shard1/index.sqlite") + beside)) << beside;
  }
  // A link to it is the file it leads to.
  fs::create_symlink(dir.Path("shard2/index.sqlite"), dir.Path("linked.sqlite"));
  run = test::RunProgram(DWG2PADS_PATH, {"-d", dir.Path("out"), "--add-catalogue", dir.Path("linked.sqlite")});
  EXPECT_EQ(run.status, 0) << run.output;
  // What is not a whole catalogue stops the run before any is added, saying why; a FIFO never holds it.
  test::WriteFileBytes(dir.Path("garbage"), std::string(4096, 'x'));
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0644), 0);
  fs::copy_file(dir.Path("shard1/index.sqlite"), dir.Path("killed.sqlite"));
  test::WriteFileBytes(dir.Path("killed.sqlite-wal"), "the rows a killed run left in its log");
  ASSERT_EQ(test::RunProgram("/usr/bin/sqlite3", {dir.Path("out/index.sqlite"), "DELETE FROM drawings WHERE path LIKE '%p1%'"})
                .status,
            0);
  const struct {
    std::string file, says;
  } refused[] = {
      {dir.Path("garbage"), "Cannot read the catalogue " + dir.Path("garbage") + ": not a catalogue (file is not a database)"},
      {dir.Path("fifo"), "Cannot read the catalogue " + dir.Path("fifo") + ": not a catalogue (not a regular file)"},
      {dir.Path("missing"), "Cannot read the catalogue " + dir.Path("missing") + ": No such file or directory"},
      {dir.Path("killed.sqlite"), dir.Path("killed.sqlite") + " has an unfinished log (" + dir.Path("killed.sqlite-wal") +
                                      "): run dwg2pads into its OUTDIR again, or open it with sqlite3, to finish it; "
                                      "nothing was added"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.file);
    run = test::RunProgram(DWG2PADS_PATH, {"-d", dir.Path("out"), "--add-catalogue", dir.Path("shard1/index.sqlite"),
                                           "--add-catalogue", row.file});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "dwg2pads: " + row.says + "\n");
    EXPECT_EQ(Query("SELECT count(*) FROM drawings"), "1\n");  // shard1's not added either
  }
}

// Something else under the catalogue's name stops the run before anything is
// converted, saying what: never written through, never another's read.
TEST_F(CatalogueTest, APlantedOrForeignFileUnderItsNameStopsTheRunSayingWhy) {
  const std::string drawing = test::DrawingBytes().Header(10, 10).Text(1, 1, 0, "T").WriteTo(dir.Path("d.dwg"));
  const std::string db = dir.Path("out/index.sqlite");
  test::WriteFileBytes(dir.Path("victim"), "victim's");
  const struct {
    const char* what;
    std::function<void()> plant;
    std::string says;
  } rows[] = {
      {"a link", [&] { fs::create_symlink(dir.Path("victim"), db); }, "dwg2pads: Cannot create file " + db + "\n"},
      {"a file of garbage", [&] { test::WriteFileBytes(db, std::string(4096, 'x')); },
       "dwg2pads: Cannot read the catalogue " + db + ": not a catalogue (file is not a database)\n"},
      {"another database",
       [&] { ASSERT_EQ(test::RunProgram("/usr/bin/sqlite3", {db, "CREATE TABLE mine(x)"}).status, 0); },
       "dwg2pads: " + db + " is not a catalogue of drawings; nothing was written\n"},
      {"a later version",
       [&] { ASSERT_EQ(test::RunProgram("/usr/bin/sqlite3", {db, "PRAGMA user_version = 99"}).status, 0); },
       "dwg2pads: " + db + " is a catalogue of a later version (99); nothing was written\n"},
      {"another user's journal, which SQLite would roll into it", [&] {
         ASSERT_EQ(test::RunProgram("/usr/bin/sqlite3", {db, "PRAGMA user_version = 0"}).status, 0);
         test::WriteFileBytes(db + "-journal", "planted");
         ASSERT_EQ(::chown((db + "-journal").c_str(), 65534, 65534), 0);
       }, "dwg2pads: Cannot create file " + db + "-journal\n"},
      {"a catalogue missing a table", [&] {
         ASSERT_EQ(test::RunProgram(DWG2PADS_PATH, {"-d", dir.Path("out"), "--write", "pads,index", drawing}).status, 0);
         ASSERT_EQ(test::RunProgram("/usr/bin/sqlite3", {db, "DROP TABLE outputs"}).status, 0);
         fs::remove(dir.Path("out/d.txt"));
       }, "dwg2pads: " + db + " is not a catalogue of drawings; nothing was written\n"},
      {"another user's catalogue", [&] {
         ASSERT_EQ(test::RunProgram("/usr/bin/sqlite3", {db, "PRAGMA user_version = 1"}).status, 0);
         ASSERT_EQ(::chown(db.c_str(), 65534, 65534), 0);
       }, "dwg2pads: Cannot create file " + db + "\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    fs::remove_all(dir.Path("out"));
    fs::create_directory(dir.Path("out"));
    row.plant();
    const test::ProgramRun run = Convert({drawing});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, row.says);
    EXPECT_FALSE(fs::exists(dir.Path("out/d.txt")));
  }
  EXPECT_EQ(test::ReadFileBytes(dir.Path("victim")), "victim's");
}

}  // namespace
}  // namespace dwg
