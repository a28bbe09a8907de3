#include "converter/catalogue.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <deque>
#include <system_error>
#include <thread>
#include <chrono>
#include <unordered_set>
#include <utility>

#include <nlohmann/json.hpp>

#include "converter/catalogue_texts.h"
#include "converter/terminal_text.h"
#include "converter/index_entry.h"
#include "scanner/failure.h"

namespace dwg {
namespace {

namespace fs = std::filesystem;

// Version 3. Paths and texts are UTF-8 (bytes that are not read as
// Latin-1); path_bytes keeps a drawing's name exactly as given, source the
// drawing's absolute path as bytes. A row is a drawing's outputs in OUTDIR:
// `entry` (the name of its outputs inside OUTDIR, as bytes) is what a later
// run of the same outputs replaces, by whatever name the drawing was given.
// Each distinct text is held once (strings), searched once (texts_search):
// an archive's texts are mostly the same few thousand references, values
// and nets, and a run writes the search index only for texts it has not
// seen. A drawing's texts are packed, a row per kTextsPerPart of them, in
// drawing_texts (converter/catalogue_texts.h): a row per text took a
// microsecond a text, all of it with the catalogue held, more than the
// drawing's conversion on 15 cores. `places` and `texts` read them as rows.
// The links are the page's: relative to OUTDIR, each byte but the
// unreserved ones %XX.
constexpr const char* kStrings = R"SQL(
CREATE TABLE strings (
  id INTEGER PRIMARY KEY,
  text TEXT NOT NULL UNIQUE
);
)SQL";
constexpr const char* kDrawingTexts = R"SQL(
CREATE TABLE drawing_texts (
  drawing INTEGER NOT NULL REFERENCES drawings(id),
  part INTEGER NOT NULL,
  places TEXT NOT NULL,
  strings TEXT NOT NULL
);
CREATE INDEX drawing_texts_of ON drawing_texts(drawing, part);
)SQL";

// json_extract, not ->>: older readers of the file parse the views too.
constexpr const char* kViews = R"SQL(
CREATE VIEW places AS SELECT t.drawing AS drawing, json_extract(p.value, '$[0]') AS record,
  json_extract(p.value, '$[1]') AS x, json_extract(p.value, '$[2]') AS y, json_extract(p.value, '$[3]') AS string,
  json_extract(p.value, '$[4]') AS box_x, json_extract(p.value, '$[5]') AS box_y,
  json_extract(p.value, '$[6]') AS box_width, json_extract(p.value, '$[7]') AS box_height
  FROM drawing_texts t, json_each(t.places) p;
CREATE VIEW texts AS SELECT places.drawing AS drawing, places.record AS record, places.x AS x,
  places.y AS y, places.string AS string, strings.text AS text FROM places JOIN strings ON strings.id = places.string;
)SQL";

constexpr const char* kSearch = R"SQL(
CREATE VIRTUAL TABLE texts_search USING fts5(text, content='strings', content_rowid='id',
                                             tokenize='unicode61 remove_diacritics 2');
INSERT INTO texts_search(texts_search) VALUES ('rebuild');
CREATE TRIGGER strings_added AFTER INSERT ON strings BEGIN
  INSERT INTO texts_search(rowid, text) VALUES (new.id, new.text);
END;
)SQL";

constexpr const char* kDrawings = R"SQL(
CREATE TABLE drawings (
  id INTEGER PRIMARY KEY,
  entry BLOB NOT NULL UNIQUE,
  path TEXT NOT NULL,
  path_bytes BLOB NOT NULL,
  name TEXT NOT NULL,
  folder TEXT NOT NULL,
  sheet_x INTEGER,
  sheet_y INTEGER,
  lines INTEGER,
  outlines INTEGER,
  texts INTEGER,
  lost_something INTEGER NOT NULL,
  losses TEXT,
  failure TEXT,
  picture TEXT,
  source BLOB,
  picture_link TEXT,
  picture_width INTEGER,
  picture_height INTEGER,
  title TEXT
);
CREATE TABLE outputs (
  drawing INTEGER NOT NULL REFERENCES drawings(id),
  kind TEXT NOT NULL,
  file TEXT NOT NULL,
  link TEXT
);
CREATE INDEX outputs_of ON outputs(drawing);
CREATE TABLE settings (
  name TEXT PRIMARY KEY,
  value
);
INSERT INTO settings VALUES ('entry files added', 0);
)SQL";

// Version 1 held every text in a table of its own, each searched.
constexpr const char* kFromVersion1 = R"SQL(
ALTER TABLE drawings ADD COLUMN source BLOB;
ALTER TABLE drawings ADD COLUMN picture_link TEXT;
ALTER TABLE drawings ADD COLUMN picture_width INTEGER;
ALTER TABLE drawings ADD COLUMN picture_height INTEGER;
ALTER TABLE outputs ADD COLUMN link TEXT;
DROP TRIGGER texts_added;
DROP TRIGGER texts_removed;
DROP TABLE texts_search;
ALTER TABLE texts RENAME TO texts_version1;
)SQL";
constexpr const char* kFromVersion1Texts = R"SQL(
CREATE TABLE places (
  drawing INTEGER NOT NULL,
  record INTEGER NOT NULL,
  x INTEGER NOT NULL,
  y INTEGER NOT NULL,
  string INTEGER NOT NULL,
  box_x INTEGER,
  box_y INTEGER,
  box_width INTEGER,
  box_height INTEGER,
  PRIMARY KEY (drawing, record)
) WITHOUT ROWID;
INSERT INTO strings (text) SELECT DISTINCT text FROM texts_version1;
INSERT OR IGNORE INTO places (drawing, record, x, y, string)
  SELECT t.drawing, t.record, t.x, t.y, s.id FROM texts_version1 t JOIN strings s ON s.text = t.text ORDER BY t.id;
DROP TABLE texts_version1;
)SQL";

// Version 2 held a row per text in `places`, and its `texts` view over
// them: packed (PackVersion2Places), then the table goes for the views.
constexpr const char* kFromVersion2 = R"SQL(
ALTER TABLE drawings ADD COLUMN title TEXT;
DROP VIEW IF EXISTS texts;
)SQL";

// Every table, view and trigger of the schema.
constexpr const char* kCountOfOurs =
    "SELECT count(*) FROM sqlite_schema WHERE name IN ('drawings', 'outputs', 'strings', 'drawing_texts', "
    "'drawing_texts_of', 'places', 'texts', 'texts_search', 'strings_added')";
constexpr int kPartsOfOurs = 9;

// A prepared statement, finalized on every path.
struct Statement {
  sqlite3_stmt* handle = nullptr;
  ~Statement() { sqlite3_finalize(handle); }
};

// A failure of SQLite's on `db` (none: it could not be opened), doing
// what `doing` says to the catalogue `file`.
[[noreturn]] void FailOn(sqlite3* db, const std::string& file, const std::string& doing) {
  const int code = db ? sqlite3_errcode(db) : SQLITE_CANTOPEN;
  std::string why = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
    why = "not a catalogue (" + why + ")";
  }
  throw Failure::Saying(code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? FailureKind::BadRequest
                                                                        : FailureKind::StreamWrite,
                        "Cannot " + doing + " the catalogue " + EscapedForTerminal(file) + ": " + why);
}

// A file's link within OUTDIR, as the index links it.
std::string InOutDir(const std::string& folder, const std::string& file) {
  const std::string name = fs::path(file).filename().string();
  return AsUtf8(folder.empty() ? name : folder + "/" + name);
}

// Only a regular file of our own under `name`, or none: never through a
// link, into a FIFO, or another user's file (which could also be read, or
// be a journal of theirs that SQLite would roll into ours).
void CheckOwn(const std::string& name) {
  struct stat status {};
  if (::lstat(name.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) throw Failure(FailureKind::CannotCreateFile, name);
  } else if (errno != ENOENT) {
    throw Failure(FailureKind::CannotCreateFile, name, errno);
  }
}

// The file as a URI, so that another catalogue can be attached by one
// (read-only) whatever its name holds.
std::string UriOf(const std::string& file) {
  // Not made lexically normal: "link/.." is wherever the kernel takes it.
  return "file:" + LinkOfPath(fs::absolute(file).string());
}

std::string ColumnText(sqlite3_stmt* row, int at) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, at));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(row, at))) : std::string();
}

void BindText(sqlite3_stmt* statement, int at, const std::string& value) {
  sqlite3_bind_text(statement, at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

void BindBytes(sqlite3_stmt* statement, int at, const std::string& value) {
  sqlite3_bind_blob(statement, at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

// A title block as drawings.title holds it.
std::string TitleJson(const std::vector<std::string>& title) {
  return nlohmann::json(title).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ColumnBytes(sqlite3_stmt* row, int at) {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(row, at));
  return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(row, at))) : std::string();
}

// Texts whose ids a run keeps at most, and the longest it keeps: the
// references, values and nets an archive repeats; past them it asks the
// catalogue (a drawing of random texts would keep them all).
constexpr std::size_t kStringsKept = std::size_t{1} << 16;
constexpr std::size_t kLongestKept = 64;

}  // namespace

Catalogue::Catalogue(const std::string& outDir) : file_((fs::path(outDir) / kCatalogueFile).string()) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) CheckOwn(file_ + suffix);
  // On any failure below the connection goes with the half-made object,
  // and with it, unfinished, the transaction. Every call on it is made
  // under mutex_: SQLite needs no locks of its own.
  Open();
  if (sqlite3_exec(db_.handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) Fail("read");
  const int found = VersionFound();
  BringUpToDate(found, outDir);
  entryFilesAdded_ = Number("SELECT coalesce((SELECT value FROM settings WHERE name = 'entry files added'), 1)") != 0;
  if (sqlite3_db_readonly(db_.handle, "main") == 1) throw Failure(FailureKind::CannotCreateFile, file_, EROFS);
  // The ids the run gives texts new to it follow every text there is.
  nextId_ = Number("SELECT coalesce(max(id), 0) + 1 FROM strings");
  Execute("COMMIT");
  // A drawing's rows are one append to the log, with no wait for the disk:
  // a run killed part-way, or the machine, loses at most the last drawings,
  // never the file's soundness.
  Execute("PRAGMA journal_mode = WAL");
  Execute("PRAGMA synchronous = NORMAL");
  // In place of SQLite's own copying of the log at each commit that takes
  // it past kLogFrames (CheckpointIfDue).
  sqlite3_wal_hook(
      db_.handle,
      [](void* of, sqlite3*, const char*, int frames) {
        static_cast<Catalogue*>(of)->logFrames_.store(frames, std::memory_order_relaxed);
        return SQLITE_OK;
      },
      this);
  // The writer, started last (nothing after it throws): where it cannot be,
  // Put writes each drawing itself.
  try {
    writer_ = std::thread([this] { WriteQueued(); });
  } catch (const std::system_error&) {
  }
}

void Catalogue::Open() {
  uri_ = UriOf(file_);  // absolute now: the run's working folder may go
  const int opened = sqlite3_open_v2(uri_.c_str(), &db_.handle,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW |
                                         SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                                     nullptr);
  if (opened != SQLITE_OK) Fail("open");
  // Other runs into the same OUTDIR write it too: their locks are waited
  // for, well past any one drawing's rows or the page made from them all.
  sqlite3_busy_timeout(db_.handle, 600000);
  // Until the schema is known to be ours, a failure is one of reading it.
  // A drawing's savepoint and each insert's rollback record stay in memory
  // (a few pages a drawing), not in files of /tmp written at every drawing;
  // set first, as a change of it drops the temporary tables.
  if (sqlite3_exec(db_.handle, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr) != SQLITE_OK) Fail("read");
  // A group's texts new to the catalogue, gathered to go in together
  // (InsertPending): a table of this connection's own, in its memory.
  if (sqlite3_exec(db_.handle, "CREATE TEMP TABLE new_strings (id INTEGER PRIMARY KEY, text TEXT NOT NULL)", nullptr,
                   nullptr, nullptr) != SQLITE_OK) {
    Fail("read");
  }
}

void Catalogue::FailNotOurs() const {
  throw Failure::Saying(FailureKind::BadRequest,
                        EscapedForTerminal(file_) + " is not a catalogue of drawings; nothing was written");
}

int Catalogue::VersionFound() {
  const int found = static_cast<int>(Number("PRAGMA user_version"));
  if (found > kCatalogueVersion) {
    throw Failure::Saying(FailureKind::BadRequest, EscapedForTerminal(file_) + " is a catalogue of a later version (" +
                                                       std::to_string(found) + "); nothing was written");
  }
  const bool empty = Number("SELECT count(*) FROM sqlite_schema") == 0;
  if (found == 0 && !empty) FailNotOurs();
  if (found == 1 && Number("SELECT count(*) FROM sqlite_schema WHERE name IN ('drawings', 'outputs', 'texts', "
                           "'texts_search', 'texts_added', 'texts_removed')") != 6) {
    FailNotOurs();
  }
  if (found == 2 && Number("SELECT count(*) FROM sqlite_schema WHERE name IN ('drawings', 'outputs', 'strings', "
                           "'places', 'texts', 'texts_search', 'strings_added')") != 7) {
    FailNotOurs();
  }
  if (found < kCatalogueVersion && sqlite3_db_readonly(db_.handle, "main") == 1) {
    throw Failure(FailureKind::CannotCreateFile, file_, EROFS);
  }
  return found;
}

void Catalogue::BringUpToDate(int found, const std::string& outDir) {
  if (found == 0) {
    Execute(kDrawings);
    Execute(kStrings);
    Execute(kDrawingTexts);
    Execute(kSearch);
    Execute(kViews);
  } else if (found < kCatalogueVersion) {  // an older run's: brought up to this version, its rows kept
    if (found == 1) {
      Execute(kFromVersion1);
      Execute(kStrings);
      Execute(kFromVersion1Texts);
      Execute(kSearch);
      LinkVersion1Files(outDir);
    }
    Execute(kFromVersion2);
    Execute(kDrawingTexts);
    PackVersion2Places();
    Execute("DROP TABLE places");
    Execute(kViews);
  }
  if (found < kCatalogueVersion) Execute(("PRAGMA user_version = " + std::to_string(kCatalogueVersion)).c_str());
  // Ours as this version makes it, every table and trigger there: else
  // every drawing would fail to go in.
  if (Number(kCountOfOurs) != kPartsOfOurs) FailNotOurs();
  // The entry files an index was kept in before the catalogue: added once,
  // by the run that makes it (or the next, where that one was killed);
  // a catalogue of version 1 was kept beside them, and holds them already.
  if (Number("SELECT count(*) FROM sqlite_schema WHERE name = 'settings'") == 0) {
    Execute("CREATE TABLE settings (name TEXT PRIMARY KEY, value); INSERT INTO settings VALUES ('entry files added', 1)");
  } else if (found == 1) {
    Execute("INSERT OR REPLACE INTO settings VALUES ('entry files added', 1)");
  }
  // A text removed with sqlite3 (one no drawing holds) leaves the search too.
  Execute("CREATE TRIGGER IF NOT EXISTS strings_removed AFTER DELETE ON strings BEGIN "
          "INSERT INTO texts_search(texts_search, rowid, text) VALUES ('delete', old.id, old.text); END");
}

// Copies the log into the file once it holds kLogFrames pages, as SQLite
// would at a commit, but on a connection of its own, with no transaction of
// the run's open: the drawings' writes go on meanwhile (a passive checkpoint waits
// for none of them, and copies what no reader still needs). One worker at
// a time; a checkpoint that cannot run now is tried after the next drawing,
// and the log is copied whole when the run's connection closes.
void Catalogue::CheckpointIfDue() {
  constexpr int kLogFrames = 1000;
  // Once kLogFrames more pages are in the log than the last checkpoint
  // copied (the log begins again at its start once all of it is copied and
  // no one reads it: a checkpoint after every drawing would always be).
  const int frames = logFrames_.load(std::memory_order_relaxed);
  const int copiedBefore = logCopied_.load(std::memory_order_relaxed);
  if (frames - (frames < copiedBefore ? 0 : copiedBefore) < kLogFrames) return;
  const std::unique_lock<std::mutex> one(checkpointing_, std::try_to_lock);
  if (!one.owns_lock()) return;
  // Opened, and the file read once: until then it knows of no log to copy.
  if (!checkpointer_.handle &&
      (sqlite3_open_v2(uri_.c_str(), &checkpointer_.handle,
                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                       nullptr) != SQLITE_OK ||
       sqlite3_exec(checkpointer_.handle, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr) !=
           SQLITE_OK)) {
    sqlite3_close(std::exchange(checkpointer_.handle, nullptr));
    return;  // the log grows, and is copied when the run ends
  }
  int logged = 0, copied = 0;
  if (sqlite3_wal_checkpoint_v2(checkpointer_.handle, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) ==
      SQLITE_OK) {
    logCopied_.store(copied, std::memory_order_relaxed);
  }
}

Catalogue::~Catalogue() {
  // A run that ended before Flush (its own failure): what it converted goes in.
  {
    const std::lock_guard<std::mutex> lock(queueLock_);
    stopping_ = true;
    queueChanged_.notify_all();
  }
  if (writer_.joinable()) writer_.join();
  try {
    EndGroup();
  } catch (...) {  // nothing to tell it to: the drawings are converted again by the next run
  }
}

Catalogue::Connection::~Connection() { sqlite3_close(handle); }

std::int64_t Catalogue::Number(const char* sql) {
  Statement query;
  if (sqlite3_prepare_v2(db_.handle, sql, -1, &query.handle, nullptr) != SQLITE_OK ||
      sqlite3_step(query.handle) != SQLITE_ROW) {
    Fail("read");
  }
  return sqlite3_column_int64(query.handle, 0);
}

void Catalogue::Execute(const char* sql) {
  if (sqlite3_exec(db_.handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("write");
}

void Catalogue::Fail(const std::string& doing) { FailOn(db_.handle, file_, doing); }

struct Catalogue::PutStatements {
  Statement earlier, removeTexts, removeOutputs, removeDrawing, drawing, output, part, title, addString, findString, idTaken,
      lastId, gatherString, addGathered, clearGathered;
};

Catalogue::PutStatements& Catalogue::Statements() {
  if (put_) return *put_;
  const auto prepare = [&](Statement& statement, const char* sql) {
    if (sqlite3_prepare_v2(db_.handle, sql, -1, &statement.handle, nullptr) != SQLITE_OK) Fail("write");
  };
  auto made = std::make_unique<PutStatements>();
  prepare(made->earlier, "SELECT id FROM drawings WHERE entry = ?1");
  prepare(made->removeTexts, "DELETE FROM drawing_texts WHERE drawing = ?1");
  prepare(made->removeOutputs, "DELETE FROM outputs WHERE drawing = ?1");
  prepare(made->removeDrawing, "DELETE FROM drawings WHERE id = ?1");
  prepare(made->drawing,
          "INSERT INTO drawings (path, path_bytes, name, folder, sheet_x, sheet_y, lines, outlines, texts, "
          "lost_something, losses, failure, picture, entry, source, picture_link, picture_width, picture_height) "
          "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18)");
  prepare(made->output, "INSERT INTO outputs (drawing, kind, file, link) VALUES (?1, ?2, ?3, ?4)");
  prepare(made->part, "INSERT INTO drawing_texts (drawing, part, places, strings) VALUES (?1, ?2, ?3, ?4)");
  prepare(made->title, "UPDATE drawings SET title = ?2 WHERE id = ?1");
  prepare(made->addString, "INSERT INTO strings (id, text) VALUES (?1, ?2)");
  prepare(made->findString, "SELECT id FROM strings WHERE text = ?1");
  prepare(made->idTaken, "SELECT 1 FROM strings WHERE id = ?1");
  prepare(made->gatherString, "INSERT INTO temp.new_strings (id, text) VALUES (?1, ?2)");
  prepare(made->addGathered, "INSERT INTO main.strings (id, text) SELECT id, text FROM temp.new_strings");
  prepare(made->clearGathered, "DELETE FROM temp.new_strings");
  prepare(made->lastId, "SELECT coalesce(max(id), 0) FROM strings");
  put_ = std::move(made);
  return *put_;
}

// A statement that changes rows, run and made ready to run again.
void Catalogue::Done(sqlite3_stmt* statement) {
  const int stepped = sqlite3_step(statement);
  sqlite3_reset(statement);
  if (stepped != SQLITE_DONE) Fail("write");
}

void Catalogue::AddTextPart(std::int64_t drawing, std::int64_t part, const std::string& places,
                            const std::string& strings) {
  Statement& add = Statements().part;
  sqlite3_bind_int64(add.handle, 1, drawing);
  sqlite3_bind_int64(add.handle, 2, part);
  BindText(add.handle, 3, places);
  BindText(add.handle, 4, strings);
  Done(add.handle);
}

void Catalogue::SetTitle(std::int64_t drawing, const std::vector<std::string>& title) {
  Statement& set = Statements().title;
  sqlite3_bind_int64(set.handle, 1, drawing);
  BindText(set.handle, 2, TitleJson(title));
  Done(set.handle);
}


namespace {

// A drawing's texts as packing needs them: each distinct one once (bytes
// that read as the same characters are one text), each text pointing to it.
struct GatheredTexts {
  struct Text {
    CatalogueText text;    // its string: which of `distinct`, until looked up
    std::uint32_t distinct;
  };
  std::vector<Text> texts;
  DistinctTexts distinct;  // as UTF-8
};

// Whether a text's bytes are its characters as they stand (TextCharacters
// would make them again): nearly every text of a drawing.
bool CharactersAsTheyStand(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte > 0x7E) return false;
  }
  return true;
}

// Nothing where they take more than `mostBytes`.
std::optional<GatheredTexts> Gathered(const IndexEntry& entry, const Catalogue::TextSource& moreTexts,
                                      std::size_t mostBytes) {
  // Room for as many as fit in `mostBytes` at most, however many the entry says or holds.
  const std::size_t expected =
      std::min<std::size_t>(entry.texts + entry.textList.size(), mostBytes / sizeof(GatheredTexts::Text));
  GatheredTexts gathered{{}, DistinctTexts(expected / 2)};
  gathered.texts.reserve(expected);
  std::string characters;
  std::size_t bytes = 0;
  const auto gather = [&](const IndexText& t) {
    if (bytes > mostBytes) return;  // the rest of the texts go by
    std::string_view shown = t.bytes;
    if (!CharactersAsTheyStand(shown)) {
      characters = TextCharacters(t.bytes);
      shown = characters;
    }
    const std::size_t known = gathered.distinct.Size();
    const std::uint32_t distinct = gathered.distinct.Number(shown, HashOfText(shown));
    if (gathered.distinct.Size() != known) bytes += 2 * (t.bytes.size() + shown.size());
    gathered.texts.push_back({{t.record, t.x, t.y, 0, t.box}, distinct});
    bytes += sizeof(GatheredTexts::Text);
  };
  for (const IndexText& t : entry.textList) gather(t);
  if (moreTexts) moreTexts(gather);
  if (bytes > mostBytes) return std::nullopt;
  return gathered;
}

}  // namespace

// Where the drawing's texts fit in a little memory, its rows are packed
// here, beside the other workers, before the catalogue is held: with it
// held, a drawing's rows are then a few inserts. A text the run does not
// know yet is given the next id of the run's own (a few thousand at most:
// a drawing of millions of texts is packed as its rows go in), added with
// it under that id.
// Its distinct texts are looked up together, so that what is known is held
// (shared) only for those lookups: the catalogue's writer, which must hold
// it alone to make a group's texts known, never waits for the workers'
// packing.
std::optional<Catalogue::Packed> Catalogue::PackedAhead(const IndexEntry& entry, const TextSource& moreTexts) {
  constexpr std::size_t kMostBytes = std::size_t{8} << 20, kMostAdded = 4096;
  Packed packed;
  if (!entry.failure.empty()) return packed;
  std::optional<GatheredTexts> gathered = Gathered(entry, moreTexts, kMostBytes);
  if (!gathered) return std::nullopt;
  constexpr std::int64_t kUnknown = -1;
  const DistinctTexts& distinct = gathered->distinct;
  std::vector<std::int64_t> ids(distinct.Size(), kUnknown);
  std::size_t unknown = 0;
  {
    const std::shared_lock<std::shared_mutex> reading(knownLock_);
    for (std::uint32_t i = 0; i < ids.size(); ++i) {
      const auto found = knownStrings_.find(HashedText{distinct.Text(i), distinct.Hash(i)});
      if (found != knownStrings_.end()) ids[i] = found->second;
      else ++unknown;
    }
  }
  if (unknown > kMostAdded) return std::nullopt;
  // Past every id known at the lookup: MakeKnown moves the next id past a
  // text's before the text is known.
  std::int64_t next = nextId_.fetch_add(static_cast<std::int64_t>(unknown), std::memory_order_relaxed);
  for (std::uint32_t i = 0; i < ids.size(); ++i) {
    if (ids[i] != kUnknown) continue;
    ids[i] = next++;
    packed.added.emplace_back(std::string(distinct.Text(i)), ids[i]);
  }
  std::size_t bytes = 0;
  bool fits = true;
  CatalogueTextPacker packer(entry.sheetX, entry.sheetY, [&](const std::string& places, const std::string& strings) {
    bytes += places.size() + strings.size();
    fits = fits && bytes <= kMostBytes;
    if (fits) packed.parts.emplace_back(places, strings);
  });
  for (GatheredTexts::Text& g : gathered->texts) {
    g.text.string = ids[g.distinct];
    packer.Add(g.text, distinct.Text(g.distinct));
    if (!fits) return std::nullopt;
  }
  packer.Finish();
  if (!fits) return std::nullopt;
  packed.title = packer.Title();
  return packed;
}

void Catalogue::Put(const IndexEntry& entry, const std::string& key, const TextSource& moreTexts) {
  std::optional<Packed> ahead = PackedAhead(entry, moreTexts);
  if (ahead) {
    // Its rows are written by the catalogue's writer, beside the workers,
    // a few drawings to a transaction.
    if (writer_.joinable()) {
      Queued queued{entry, key, std::move(*ahead), 0};
      queued.entry.textList.clear();  // packed
      for (const auto& [places, strings] : queued.packed.parts) queued.bytes += places.size() + strings.size();
      std::unique_lock<std::mutex> lock(queueLock_);
      queueChanged_.wait(lock, [&] {
        return queue_.empty() || (queue_.size() < kMostQueued && queuedBytes_ + queued.bytes <= kMostQueuedBytes);
      });
      queuedBytes_ += queued.bytes;
      queue_.push_back(std::move(queued));
      queueChanged_.notify_all();
      return;
    }
  }
  // Packed as its rows go in (or, with no writer, as packed), after those
  // of the drawings before it; in a transaction of its own.
  Drained();
  StringIds committed;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    try {
      PutHeld(entry, key, ahead ? &*ahead : nullptr, moreTexts);
    } catch (...) {
      // Its transaction holds no other drawing's rows (drained before).
      if (inGroup_) {
        sqlite3_exec(db_.handle, "ROLLBACK", nullptr, nullptr, nullptr);
        GroupLost();
      }
      throw;
    }
    committed = EndGroup();
  }
  MakeKnown(std::move(committed));
  CheckpointIfDue();
}

void Catalogue::WriteQueued() {
  std::unique_lock<std::mutex> lock(queueLock_);
  for (;;) {
    queueChanged_.wait(lock, [&] { return !queue_.empty() || stopping_; });
    if (queue_.empty()) return;  // stopping, every drawing written
    std::deque<Queued> taken;
    taken.swap(queue_);
    queuedBytes_ = 0;
    writing_ = true;
    queueChanged_.notify_all();  // room for more
    lock.unlock();
    std::size_t done = 0;
    // Never past this thread: what goes wrong is told of by Flush.
    try {
      const std::lock_guard<std::mutex> held(mutex_);
      for (Queued& q : taken) {
        ++done;
        try {
          PutHeld(q.entry, q.key, &q.packed, {});
        } catch (const std::exception& error) {
          ++lostDrawings_;
          NoteLoss(q.entry.drawing, error);
        }
        if (drawingsInGroup_ >= kGroupDrawings || pending_.size() >= kMostPending ||
            std::chrono::steady_clock::now() - groupBegan_ >= kGroupTime) {
          MakeKnownQuietly(EndGroupNoted());  // at once: the workers pack the next drawings with them
          CheckpointIfDue();  // between groups, so that the next begins the log again
        }
      }
      // The group goes on with the drawings queued meanwhile, if any; with
      // none, it is committed now: a group left open while the queue is dry
      // held the catalogue from every other run writing it (their writers,
      // waiting on SQLite's lock, nearly never caught it), and a drawing
      // Put writes itself would have joined it.
      bool more = false;
      {
        const std::lock_guard<std::mutex> queued(queueLock_);
        more = !queue_.empty();
      }
      if (!more) MakeKnownQuietly(EndGroupNoted());
    } catch (const std::exception& error) {
      // The drawings not yet written, and the group's, if it could not end.
      const std::lock_guard<std::mutex> held(mutex_);
      lostDrawings_ += taken.size() - done;
      NoteLoss({}, error);
      if (inGroup_) MakeKnownQuietly(EndGroupNoted());
    }
    try {
      CheckpointIfDue();
    } catch (...) {  // the log not yet copied: only slower
    }
    lock.lock();
    writing_ = false;
    queueChanged_.notify_all();
  }
}

void Catalogue::Drained() {
  std::unique_lock<std::mutex> lock(queueLock_);
  queueChanged_.wait(lock, [&] { return queue_.empty() && !writing_; });
}

Catalogue::StringIds Catalogue::EndGroupNoted() {
  try {
    return EndGroup();
  } catch (const std::exception& error) {
    NoteLoss({}, error);
    return {};
  }
}

void Catalogue::NoteLoss(const std::string& drawing, const std::exception& error) noexcept {
  if (!firstLoss_.empty()) return;
  try {
    firstLoss_ = (drawing.empty() ? "" : EscapedForTerminal(drawing) + ": ") + Message(error, FailureReader::Converter);
  } catch (...) {  // no memory to say it: the count says enough
  }
}

void Catalogue::MakeKnownQuietly(StringIds committed) noexcept {
  try {
    MakeKnown(std::move(committed));
  } catch (...) {  // no memory for them: the drawings that use them only move them later
  }
}

void Catalogue::MakeKnown(StringIds committed) {
  if (committed.empty()) return;
  const std::unique_lock<std::shared_mutex> changing(knownLock_);
  for (const auto& [text, id] : committed) IdsAfter(id);
  if (knownStrings_.size() + committed.size() > kStringsKept) knownStrings_.clear();
  knownStrings_.merge(committed);
}

// Ids given from now on follow `id`. Where ids become known (MakeKnown),
// with knownLock_ held, so that a drawing that knows an id packs its new
// texts under ids past it: an id it packed that another run took meanwhile
// is never one it knew.
void Catalogue::IdsAfter(std::int64_t id) {
  std::int64_t next = nextId_.load(std::memory_order_relaxed);
  while (next <= id && !nextId_.compare_exchange_weak(next, id + 1, std::memory_order_relaxed)) {
  }
}

// With mutex_ held: the drawing's rows, whole, in the group's transaction.
void Catalogue::PutHeld(const IndexEntry& entry, const std::string& key, const Packed* ahead,
                        const TextSource& moreTexts) {
  if (!inGroup_) {
    Execute("BEGIN IMMEDIATE");
    inGroup_ = true;
    drawingsInGroup_ = 0;
    groupBegan_ = std::chrono::steady_clock::now();
  }
  Execute("SAVEPOINT drawing");
  std::vector<std::string> madeHere;  // the texts it added to newStrings_
  const std::size_t pendingBefore = pending_.size();
  try {
    const std::int64_t id = PutDrawingRow(entry, key);
    const std::vector<std::string> title = PutTexts(id, entry, ahead, moreTexts, madeHere);
    if (entry.failure.empty()) SetTitle(id, title);
    IdsAfterTheCatalogues();
    // Still the group's: a transaction SQLite ended itself (a full disk)
    // would have let the statements after the failing one commit alone.
    if (sqlite3_get_autocommit(db_.handle) != 0) Fail("write");
    Execute("RELEASE drawing");
  } catch (...) {
    // Its rows alone gone, the group's others kept; or, where SQLite ended
    // the transaction itself (a full disk), all of them.
    if (sqlite3_get_autocommit(db_.handle) == 0 &&
        sqlite3_exec(db_.handle, "ROLLBACK TO drawing; RELEASE drawing", nullptr, nullptr, nullptr) == SQLITE_OK) {
      for (const std::string& text : madeHere) newStrings_.erase(text);
      for (std::size_t i = pendingBefore; i < pending_.size(); ++i) pendingIds_.erase(pending_[i].first);
      pending_.resize(pendingBefore);
    } else {
      sqlite3_exec(db_.handle, "ROLLBACK", nullptr, nullptr, nullptr);
      GroupLost();
    }
    throw;
  }
  ++drawingsInGroup_;
}

// The drawing's row and its outputs', in place of what it had (its texts,
// outputs, row; its strings stay for others). Its id.
std::int64_t Catalogue::PutDrawingRow(const IndexEntry& entry, const std::string& key) {
  PutStatements& st = Statements();
  // Its rows of before, if any (a drawing new to the catalogue, nearly
  // always, has none to look for three times).
  BindBytes(st.earlier.handle, 1, key);
  if (const std::optional<std::int64_t> earlier = FirstNumber(st.earlier.handle)) {
    for (Statement* remove : {&st.removeTexts, &st.removeOutputs, &st.removeDrawing}) {
      sqlite3_bind_int64(remove->handle, 1, *earlier);
      Done(remove->handle);
    }
  }
  sqlite3_stmt* drawing = st.drawing.handle;
  sqlite3_clear_bindings(drawing);
  BindBytes(drawing, 14, key);
  BindText(drawing, 1, AsUtf8(entry.drawing));
  BindBytes(drawing, 2, entry.drawing);
  BindText(drawing, 3, AsUtf8(fs::path(entry.drawing).filename().string()));
  BindText(drawing, 4, AsUtf8(entry.folder));
  if (!entry.source.empty()) BindBytes(drawing, 15, entry.source);
  if (entry.failure.empty()) {
    sqlite3_bind_int(drawing, 5, entry.sheetX);
    sqlite3_bind_int(drawing, 6, entry.sheetY);
    sqlite3_bind_int64(drawing, 7, static_cast<sqlite3_int64>(entry.lines));
    sqlite3_bind_int64(drawing, 8, static_cast<sqlite3_int64>(entry.outlines));
    sqlite3_bind_int64(drawing, 9, static_cast<sqlite3_int64>(entry.texts));
    BindText(drawing, 11, AsUtf8(entry.losses));
    if (!entry.picture.empty()) {
      BindText(drawing, 13, InOutDir(entry.folder, entry.picture));
      BindText(drawing, 16, LinkInOutDir(entry.folder, entry.picture));
      sqlite3_bind_int(drawing, 17, entry.pictureWidth);
      sqlite3_bind_int(drawing, 18, entry.pictureHeight);
    }
  } else {
    BindText(drawing, 12, AsUtf8(EscapedForTerminal(entry.failure)));
  }
  sqlite3_bind_int(drawing, 10, entry.lost ? 1 : 0);
  Done(drawing);
  const sqlite3_int64 id = sqlite3_last_insert_rowid(db_.handle);
  for (const auto& [what, file] : entry.outputs) {
    sqlite3_bind_int64(st.output.handle, 1, id);
    BindText(st.output.handle, 2, what);
    BindText(st.output.handle, 3, InOutDir(entry.folder, file));
    BindText(st.output.handle, 4, LinkInOutDir(entry.folder, file));
    Done(st.output.handle);
  }
  return id;
}

// A text's id: known to the run, else the catalogue's, else a new one
// (noted in `madeHere`, for a drawing whose rows go to take back).
std::int64_t Catalogue::StringId(const std::string& characters, std::vector<std::string>& madeHere) {
  if (const std::optional<std::int64_t> known = KnownId(characters)) return *known;
  if (const std::optional<std::int64_t> found = FoundId(characters)) {
    KeepNew(characters, *found, madeHere);  // another run's: known to this one once the group commits
    return *found;
  }
  // Inserted now, not with the group's pending texts: a drawing packed as
  // its rows go in may bring millions of them. Under an id of the run's
  // own, which no pending text has.
  const std::int64_t made = FreshId();
  PutStatements& st = Statements();
  sqlite3_bind_int64(st.addString.handle, 1, made);
  BindText(st.addString.handle, 2, characters);
  Done(st.addString.handle);
  KeepNew(characters, made, madeHere);
  return made;
}

// A text's id in the catalogue as it lies (the group's pending texts aside).
std::optional<std::int64_t> Catalogue::FoundId(const std::string& characters) {
  PutStatements& st = Statements();
  BindText(st.findString.handle, 1, characters);
  return FirstNumber(st.findString.handle);
}

bool Catalogue::IdTaken(std::int64_t id) {
  PutStatements& st = Statements();
  sqlite3_bind_int64(st.idTaken.handle, 1, id);
  return FirstNumber(st.idTaken.handle).has_value();
}

// A query's first row's number, if it has a row; made ready again.
std::optional<std::int64_t> Catalogue::FirstNumber(sqlite3_stmt* query) {
  const int stepped = sqlite3_step(query);
  const std::int64_t number = stepped == SQLITE_ROW ? sqlite3_column_int64(query, 0) : 0;
  sqlite3_reset(query);
  if (stepped != SQLITE_ROW && stepped != SQLITE_DONE) Fail("read");
  if (stepped == SQLITE_ROW) return number;
  return std::nullopt;
}

// An id past every text of the catalogue's and of the run's.
std::int64_t Catalogue::FreshId() {
  IdsAfterTheCatalogues();
  return nextId_.fetch_add(1, std::memory_order_relaxed);
}

// A text new to the catalogue, inserted under `id` with the group's other
// new texts as the group commits (InsertPending). No other run writes
// until then, so none can take the text or the id meanwhile.
void Catalogue::AddPending(const std::string& characters, std::int64_t id) {
  pendingIds_.emplace(characters, id);
  pending_.emplace_back(characters, id);
}

// Gathered first, then inserted by one statement: FTS5 writes out what it
// holds before every statement, so an insert a text was a write of the
// search index a text (most of the catalogue's writing at a run's start).
void Catalogue::InsertPending() {
  if (pending_.empty()) return;
  PutStatements& st = Statements();
  for (const auto& [characters, id] : pending_) {
    sqlite3_bind_int64(st.gatherString.handle, 1, id);
    BindText(st.gatherString.handle, 2, characters);
    Done(st.gatherString.handle);
  }
  Done(st.addGathered.handle);
  Done(st.clearGathered.handle);
  pending_.clear();
  pendingIds_.clear();
}

// With mutex_ held: a text's id where the run knows it, without a query.
std::optional<std::int64_t> Catalogue::KnownId(const std::string& characters) {
  {
    // Changed by the writer's thread too, with only knownLock_ held.
    const std::shared_lock<std::shared_mutex> reading(knownLock_);
    if (const auto known = knownStrings_.find(characters); known != knownStrings_.end()) return known->second;
  }
  if (const auto made = newStrings_.find(characters); made != newStrings_.end()) return made->second;
  if (const auto pending = pendingIds_.find(characters); pending != pendingIds_.end()) return pending->second;
  return std::nullopt;
}

void Catalogue::KeepNew(const std::string& characters, std::int64_t id, std::vector<std::string>& madeHere) {
  if (characters.size() <= kLongestKept && newStrings_.size() < kStringsKept && newStrings_.emplace(characters, id).second) {
    madeHere.push_back(characters);
  }
}

// The drawing's texts, in rows of packed places: as packed ahead, packed
// again where a text's id moved, or packed now from the entry. Its title.
std::vector<std::string> Catalogue::PutTexts(std::int64_t id, const IndexEntry& entry, const Packed* ahead,
                                             const TextSource& moreTexts, std::vector<std::string>& madeHere) {
  sqlite3_int64 part = 0;
  const auto addPart = [&](const std::string& places, const std::string& strings) {
    AddTextPart(id, part++, places, strings);
  };
  if (!ahead) {
    CatalogueTextPacker packer(entry.sheetX, entry.sheetY, addPart);
    const auto add = [&](const IndexText& t) {
      const std::string characters = TextCharacters(t.bytes);
      packer.Add({t.record, t.x, t.y, StringId(characters, madeHere), t.box}, characters);
    };
    for (const IndexText& t : entry.textList) add(t);
    if (moreTexts) moreTexts(add);
    packer.Finish();
    return packer.Title();
  }
  const std::unordered_map<std::int64_t, std::int64_t> moved = AddGivenStrings(*ahead, madeHere);
  if (moved.empty()) {
    for (const auto& [places, strings] : ahead->parts) addPart(places, strings);
    return ahead->title;
  }
  CatalogueTextPacker packer(0, 0, addPart);
  for (const auto& [places, strings] : ahead->parts) {
    ForEachPackedText(places, [&](CatalogueText t) {
      if (const auto to = moved.find(t.string); to != moved.end()) t.string = to->second;
      packer.Add(t, {});
    });
  }
  packer.Finish();
  return ahead->title;
}

// The ids the texts new to the run were given ahead: theirs unless another
// run has added the text, or a text under the id, meanwhile. Those that
// moved, to the catalogue's ids.
std::unordered_map<std::int64_t, std::int64_t> Catalogue::AddGivenStrings(const Packed& ahead,
                                                                           std::vector<std::string>& madeHere) {
  std::unordered_map<std::int64_t, std::int64_t> moved;
  for (const auto& [characters, given] : ahead.added) {
    // Added by a drawing written since this one was packed (the workers
    // pack hundreds ahead of the writer at a run's start).
    if (const std::optional<std::int64_t> known = KnownId(characters)) {
      if (*known != given) moved.emplace(given, *known);
      continue;
    }
    // Another run's text, or a text of another run's under the id.
    if (const std::optional<std::int64_t> found = FoundId(characters)) {
      moved.emplace(given, *found);
      KeepNew(characters, *found, madeHere);
      continue;
    }
    std::int64_t id = given;
    if (IdTaken(given)) {
      id = FreshId();
      moved.emplace(given, id);
    }
    AddPending(characters, id);
    KeepNew(characters, id, madeHere);
  }
  return moved;
}

// Ids given from now on follow every text there is (another run's too).
void Catalogue::IdsAfterTheCatalogues() {
  PutStatements& st = Statements();
  const int stepped = sqlite3_step(st.lastId.handle);
  const std::int64_t last = stepped == SQLITE_ROW ? sqlite3_column_int64(st.lastId.handle, 0) : 0;
  sqlite3_reset(st.lastId.handle);
  if (stepped != SQLITE_ROW) Fail("read");
  // Without knownLock_: nothing becomes known here, and a drawing packing
  // meanwhile, with its shared hold (the workers nearly always have one),
  // may take an id below `last`, which then moves as another run's would.
  IdsAfter(last);
}

Catalogue::StringIds Catalogue::EndGroup() {
  if (!inGroup_) return {};
  try {
    InsertPending();
  } catch (...) {  // the group goes whole
    sqlite3_exec(db_.handle, "ROLLBACK", nullptr, nullptr, nullptr);
    GroupLost();
    throw;
  }
  if (sqlite3_exec(db_.handle, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    const std::string why = sqlite3_errmsg(db_.handle);
    sqlite3_exec(db_.handle, "ROLLBACK", nullptr, nullptr, nullptr);
    GroupLost();  // counted, for Flush to say
    throw Failure::Saying(FailureKind::StreamWrite, "Cannot write the catalogue " + EscapedForTerminal(file_) + ": " + why);
  }
  inGroup_ = false;
  drawingsInGroup_ = 0;
  return std::exchange(newStrings_, {});
}

void Catalogue::GroupLost() {
  lostDrawings_ += drawingsInGroup_;
  inGroup_ = false;
  drawingsInGroup_ = 0;
  newStrings_.clear();
  pending_.clear();
  pendingIds_.clear();
}

void Catalogue::Flush() {
  Drained();
  const std::lock_guard<std::mutex> lock(mutex_);
  try {
    EndGroup();
  } catch (const std::exception& error) {
    NoteLoss({}, error);
  }
  if (lostDrawings_ != 0) {
    throw Failure::Saying(FailureKind::StreamWrite,
                          "the catalogue " + EscapedForTerminal(file_) + " lost the rows of " +
                              std::to_string(lostDrawings_) + " converted " +
                              (lostDrawings_ == 1 ? "drawing" : "drawings") +
                              (firstLoss_.empty() ? "" : " (" + firstLoss_ + ")") + ": convert them again");
  }
}

// Version 2's places, a row a text, packed as this version keeps them, a
// drawing at a time; its title block chosen as a run now chooses it.
void Catalogue::PackVersion2Places() {
  Statement rows;
  if (sqlite3_prepare_v2(db_.handle,
                         "SELECT p.drawing, p.record, p.x, p.y, p.string, p.box_x, p.box_y, p.box_width, "
                         "p.box_height, s.text, d.sheet_x, d.sheet_y, d.failure IS NULL FROM places p "
                         "JOIN drawings d ON d.id = p.drawing JOIN strings s ON s.id = p.string "
                         "ORDER BY p.drawing, p.record",
                         -1, &rows.handle, nullptr) != SQLITE_OK) {
    Fail("write");
  }
  // Every drawing that did not fail has a title block, empty or not.
  Execute("UPDATE drawings SET title = '[]' WHERE failure IS NULL");
  std::optional<CatalogueTextPacker> packer;
  sqlite3_int64 drawing = 0, parts = 0;
  bool listed = false;
  const auto endDrawing = [&] {
    if (!packer) return;
    packer->Finish();
    if (listed) SetTitle(drawing, packer->Title());
    packer.reset();
  };
  int stepped = 0;
  while ((stepped = sqlite3_step(rows.handle)) == SQLITE_ROW) {
    sqlite3_stmt* row = rows.handle;
    if (!packer || sqlite3_column_int64(row, 0) != drawing) {
      endDrawing();
      drawing = sqlite3_column_int64(row, 0);
      parts = 0;
      listed = sqlite3_column_int(row, 12) != 0;
      packer.emplace(sqlite3_column_int64(row, 10), sqlite3_column_int64(row, 11),
                     [&](const std::string& places, const std::string& strings) {
                       AddTextPart(drawing, parts++, places, strings);
                     });
    }
    CatalogueText t{sqlite3_column_int(row, 1), sqlite3_column_int(row, 2), sqlite3_column_int(row, 3),
                    sqlite3_column_int64(row, 4), std::nullopt};
    if (sqlite3_column_type(row, 5) != SQLITE_NULL) {
      t.box = IndexTextBox{sqlite3_column_int(row, 5), sqlite3_column_int(row, 6), sqlite3_column_int(row, 7),
                           sqlite3_column_int(row, 8)};
    }
    packer->Add(t, ColumnText(row, 9));
  }
  if (stepped != SQLITE_DONE) Fail("read");
  endDrawing();
}

Catalogue::Attached Catalogue::Attach(const std::string& otherFile) {
  const std::string shown = EscapedForTerminal(otherFile);
  const auto cannotRead = [&](const std::string& why) {
    return Failure::Saying(FailureKind::CannotReadFile, "Cannot read the catalogue " + shown + ": " + why);
  };
  // The file named (through any links), read as it lies: never a FIFO that
  // would hold the run, and nothing written beside it (no lock, no log: a
  // shard may be another user's, or on a disk the run cannot write).
  std::error_code error;
  const fs::path file = fs::canonical(otherFile, error);
  struct stat status {};
  if (error || ::stat(file.c_str(), &status) != 0) {
    throw cannotRead(std::strerror(error ? error.value() : errno));
  }
  if (!S_ISREG(status.st_mode)) throw cannotRead("not a catalogue (not a regular file)");
  // A run into it that did not end (killed) may have left rows only in its
  // log, which a file read as it lies would leave out.
  for (const char* suffix : {"-wal", "-journal"}) {
    struct stat log {};
    if (::lstat((file.string() + suffix).c_str(), &log) == 0 && log.st_size > 0) {
      throw Failure::Saying(FailureKind::BadRequest,
                            shown + " has an unfinished log (" + EscapedForTerminal(file.string() + suffix) +
                                "): run dwg2pads into its OUTDIR again, or open it with sqlite3, to finish it; "
                                "nothing was added");
    }
  }
  {
    Statement attach;
    const std::string uri = "file:" + LinkOfPath(file.string()) + "?mode=ro&immutable=1";
    if (sqlite3_prepare_v2(db_.handle, "ATTACH ?1 AS other", -1, &attach.handle, nullptr) != SQLITE_OK) Fail("read");
    sqlite3_bind_text(attach.handle, 1, uri.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(attach.handle) != SQLITE_DONE) {
      const std::string why = sqlite3_errmsg(db_.handle);
      throw cannotRead(sqlite3_errcode(db_.handle) == SQLITE_NOTADB ? "not a catalogue (" + why + ")" : why);
    }
  }
  Attached attached{db_.handle};
  const auto number = [&](const char* sql) {
    Statement query;
    if (sqlite3_prepare_v2(db_.handle, sql, -1, &query.handle, nullptr) != SQLITE_OK ||
        sqlite3_step(query.handle) != SQLITE_ROW) {
      const std::string why = sqlite3_errmsg(db_.handle);
      throw cannotRead(sqlite3_errcode(db_.handle) == SQLITE_NOTADB ? "not a catalogue (" + why + ")" : why);
    }
    return sqlite3_column_int64(query.handle, 0);
  };
  if (number("PRAGMA other.user_version") != kCatalogueVersion ||
      // Tables only: nothing of its own (a view, a trigger) runs as it is read.
      number("SELECT count(*) FROM other.sqlite_schema WHERE type = 'table' AND "
             "name IN ('drawings', 'outputs', 'strings', 'drawing_texts')") != 4) {
    throw Failure::Saying(FailureKind::BadRequest, shown + " is not a catalogue of drawings of version " +
                                                       std::to_string(kCatalogueVersion) + "; nothing was added");
  }
  return attached;
}

Catalogue::Attached::~Attached() {
  if (db) sqlite3_exec(db, "DETACH other", nullptr, nullptr, nullptr);
}

void Catalogue::CheckOther(const std::string& otherFile) {
  Drained();
  const std::lock_guard<std::mutex> lock(mutex_);
  EndGroup();
  Attach(otherFile);
}

// Version 1 kept its files' paths as text alone, bytes that were not UTF-8
// read as Latin-1: each link is made from the bytes of the file that is there.
void Catalogue::LinkVersion1Files(const std::string& outDir) {
  const auto onDisk = [&](const std::string& utf8) {
    struct stat status {};
    if (::lstat((fs::path(outDir) / utf8).c_str(), &status) == 0) return utf8;
    // Past Latin-1 it was UTF-8 as given.
    const std::optional<std::string> latin1 = Latin1Of(utf8, std::nullopt);
    return latin1 && ::lstat((fs::path(outDir) / *latin1).c_str(), &status) == 0 ? *latin1 : utf8;
  };
  for (const char* table : {"outputs", "drawings"}) {
    const bool outputs = std::string_view(table) == "outputs";
    Statement rows, update;
    if (sqlite3_prepare_v2(db_.handle,
                           outputs ? "SELECT rowid, file FROM outputs WHERE link IS NULL"
                                   : "SELECT id, picture FROM drawings WHERE picture IS NOT NULL AND picture_link IS NULL",
                           -1, &rows.handle, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_.handle,
                           outputs ? "UPDATE outputs SET link = ?1 WHERE rowid = ?2"
                                   : "UPDATE drawings SET picture_link = ?1 WHERE id = ?2",
                           -1, &update.handle, nullptr) != SQLITE_OK) {
      Fail("write");
    }
    while (sqlite3_step(rows.handle) == SQLITE_ROW) {
      const std::string link = LinkOfPath(onDisk(ColumnText(rows.handle, 1)));
      sqlite3_reset(update.handle);
      sqlite3_bind_text(update.handle, 1, link.data(), static_cast<int>(link.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(update.handle, 2, sqlite3_column_int64(rows.handle, 0));
      if (sqlite3_step(update.handle) != SQLITE_DONE) Fail("write");
    }
  }
}

void Catalogue::EntryFilesAdded() {
  Drained();
  const std::lock_guard<std::mutex> lock(mutex_);
  EndGroup();
  Execute("UPDATE settings SET value = 1 WHERE name = 'entry files added'");
  entryFilesAdded_ = true;
}

std::size_t Catalogue::AddFrom(const std::string& otherFile) {
  Drained();
  const std::lock_guard<std::mutex> lock(mutex_);
  EndGroup();
  const Attached attached = Attach(otherFile);
  Execute("BEGIN IMMEDIATE");
  try {
    // Its drawings in place of ours of the same outputs, after ours, in its
    // order; its texts by their characters.
    Execute(R"SQL(
DELETE FROM main.drawing_texts WHERE drawing IN (SELECT d.id FROM main.drawings d JOIN other.drawings o ON o.entry = d.entry);
DELETE FROM main.outputs WHERE drawing IN (SELECT d.id FROM main.drawings d JOIN other.drawings o ON o.entry = d.entry);
DELETE FROM main.drawings WHERE entry IN (SELECT entry FROM other.drawings);
INSERT OR IGNORE INTO main.strings (text) SELECT text FROM other.strings ORDER BY id;
CREATE TEMP TABLE moved AS SELECT id AS old, id + (SELECT coalesce(max(id), 0) FROM main.drawings) AS new
  FROM other.drawings;
INSERT INTO main.drawings (id, entry, path, path_bytes, name, folder, sheet_x, sheet_y, lines, outlines, texts,
                           lost_something, losses, failure, picture, source, picture_link, picture_width, picture_height,
                           title)
  SELECT m.new, entry, path, path_bytes, name, folder, sheet_x, sheet_y, lines, outlines, texts, lost_something,
         losses, failure, picture, source, picture_link, picture_width, picture_height, title
  FROM other.drawings o JOIN temp.moved m ON m.old = o.id ORDER BY o.id;
INSERT INTO main.outputs (drawing, kind, file, link)
  SELECT m.new, kind, file, link FROM other.outputs o JOIN temp.moved m ON m.old = o.drawing ORDER BY o.rowid;
)SQL");
    // Its texts' ids as ours, in each of its rows of packed texts.
    std::unordered_map<std::int64_t, std::int64_t> ours;
    {
      Statement ids;
      if (sqlite3_prepare_v2(db_.handle, "SELECT o.id, s.id FROM other.strings o JOIN main.strings s ON s.text = o.text",
                             -1, &ids.handle, nullptr) != SQLITE_OK) {
        Fail("read");
      }
      int stepped = 0;
      while ((stepped = sqlite3_step(ids.handle)) == SQLITE_ROW) {
        ours.emplace(sqlite3_column_int64(ids.handle, 0), sqlite3_column_int64(ids.handle, 1));
      }
      if (stepped != SQLITE_DONE) Fail("read");
    }
    Statement rows;
    if (sqlite3_prepare_v2(db_.handle,
                           "SELECT m.new, t.places FROM other.drawing_texts t JOIN temp.moved m ON m.old = t.drawing "
                           "ORDER BY t.drawing, t.part",
                           -1, &rows.handle, nullptr) != SQLITE_OK) {
      Fail("write");
    }
    sqlite3_int64 drawing = 0, parts = 0;
    CatalogueTextPacker packer(0, 0, [&](const std::string& places, const std::string& strings) {
      AddTextPart(drawing, parts++, places, strings);  // main's: searched before those attached
    });
    int stepped = 0;
    while ((stepped = sqlite3_step(rows.handle)) == SQLITE_ROW) {
      if (sqlite3_column_int64(rows.handle, 0) != drawing) {
        packer.Finish();
        drawing = sqlite3_column_int64(rows.handle, 0);
        parts = 0;
      }
      const bool read = ForEachPackedText(ColumnText(rows.handle, 1), [&](const CatalogueText& t) {
        const auto found = ours.find(t.string);
        if (found == ours.end()) return;  // a text its strings do not hold
        CatalogueText moved = t;
        moved.string = found->second;
        packer.Add(moved, {});
      });
      if (!read) {
        throw Failure::Saying(FailureKind::BadRequest, EscapedForTerminal(otherFile) +
                                                           " is not a catalogue of drawings (its texts are not "
                                                           "packed as this version packs them); nothing was added");
      }
      packer.Finish();  // its rows as they were
    }
    if (stepped != SQLITE_DONE) Fail("read");
    const std::size_t added = static_cast<std::size_t>(Number("SELECT count(*) FROM temp.moved"));
    Execute("DROP TABLE temp.moved");
    Execute("COMMIT");
    const std::unique_lock<std::shared_mutex> changing(knownLock_);
    knownStrings_.clear();
    return added;
  } catch (...) {
    sqlite3_exec(db_.handle, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_exec(db_.handle, "DROP TABLE IF EXISTS temp.moved", nullptr, nullptr, nullptr);
    throw;
  }
}

namespace {

class HeldRead final : public CatalogueRead {
 public:
  // On `db`, the catalogue's connection or one of its own (`own`), for `file` at `uri`.
  HeldRead(sqlite3* db, const std::string& file, const std::string& uri) : db_(db), file_(file), uri_(uri) {}
  struct Close {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
  };
  using Own = std::unique_ptr<sqlite3, Close>;
  HeldRead(Own own, const std::string& file, const std::string& uri)
      : own_(std::move(own)), db_(own_.get()), file_(file), uri_(uri) {}

  void ForEachDrawing(const std::function<void(const CatalogueDrawing&)>& each) override {
    Statement rows, outputs;
    Prepare(rows, "SELECT id, name, path, failure, losses, sheet_x, sheet_y, lines, outlines, texts, lost_something, "
                  "picture_link, picture, picture_width, picture_height, source, title FROM drawings ORDER BY id");
    // Every drawing's outputs in one pass beside the drawings, in the same order.
    Prepare(outputs, "SELECT drawing, kind, link, file FROM outputs ORDER BY drawing, rowid");
    bool output = Step(outputs);
    CatalogueDrawing d;
    while (Step(rows)) {
      sqlite3_stmt* row = rows.handle;
      d.id = sqlite3_column_int64(row, 0);
      d.name = ColumnText(row, 1);
      d.path = ColumnText(row, 2);
      d.failure = ColumnText(row, 3);
      d.losses = ColumnText(row, 4);
      d.sheetX = sqlite3_column_int64(row, 5);
      d.sheetY = sqlite3_column_int64(row, 6);
      d.lines = sqlite3_column_int64(row, 7);
      d.outlines = sqlite3_column_int64(row, 8);
      d.texts = sqlite3_column_int64(row, 9);
      d.lost = sqlite3_column_int(row, 10) != 0;
      // A row of version 1 has no links: made from its files' paths.
      d.picture = sqlite3_column_type(row, 11) != SQLITE_NULL ? ColumnText(row, 11) : LinkOfPath(ColumnText(row, 12));
      d.pictureWidth = sqlite3_column_int64(row, 13);
      d.pictureHeight = sqlite3_column_int64(row, 14);
      d.source = LinkOfPath(ColumnBytes(row, 15));
      d.title.clear();
      if (sqlite3_column_type(row, 16) != SQLITE_NULL) {
        // Written by a run as an array of texts; anything else (a row another tool changed) is no title.
        const nlohmann::json title = nlohmann::json::parse(ColumnText(row, 16), nullptr, false);
        if (title.is_array()) {
          for (const nlohmann::json& t : title) {
            if (t.is_string()) d.title.push_back(t.get<std::string>());
          }
        }
      }
      d.outputs.clear();
      for (; output && sqlite3_column_int64(outputs.handle, 0) <= d.id; output = Step(outputs)) {
        if (sqlite3_column_int64(outputs.handle, 0) < d.id) continue;  // a drawing's no longer there
        d.outputs.emplace_back(ColumnText(outputs.handle, 1), sqlite3_column_type(outputs.handle, 2) != SQLITE_NULL
                                                                   ? ColumnText(outputs.handle, 2)
                                                                   : LinkOfPath(ColumnText(outputs.handle, 3)));
      }
      each(d);
    }
  }

  void ForEachSheet(const std::function<void(std::int64_t, std::int64_t, std::int64_t)>& each) override {
    Statement rows;
    Prepare(rows, "SELECT id, sheet_x, sheet_y FROM drawings ORDER BY id");
    while (Step(rows)) {
      each(sqlite3_column_int64(rows.handle, 0), sqlite3_column_int64(rows.handle, 1),
           sqlite3_column_int64(rows.handle, 2));
    }
  }

  void ForEachTextPart(std::int64_t first, std::int64_t last,
                       const std::function<bool(std::int64_t, std::string_view, std::string_view)>& each) override {
    Statement rows;
    Prepare(rows, "SELECT drawing, places, strings FROM drawing_texts WHERE drawing BETWEEN ?1 AND ?2 "
                  "ORDER BY drawing, part");
    sqlite3_bind_int64(rows.handle, 1, first);
    sqlite3_bind_int64(rows.handle, 2, last);
    while (Step(rows)) {
      sqlite3_stmt* row = rows.handle;
      if (!each(sqlite3_column_int64(row, 0), ColumnView(row, 1), ColumnView(row, 2))) return;
    }
  }

  std::unique_ptr<CatalogueRead> Beside() override {
    sqlite3* opened = nullptr;
    const int result = sqlite3_open_v2(uri_.c_str(), &opened,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI,
                                       nullptr);
    Own own(opened);  // closed on every path, a failed open's too
    if (result != SQLITE_OK) return nullptr;
    sqlite3_busy_timeout(own.get(), 600000);
    return std::make_unique<HeldRead>(std::move(own), file_, uri_);
  }

  std::int64_t LastStringId() override {
    Statement query;
    Prepare(query, "SELECT coalesce(max(id), 0) FROM strings");
    return Step(query) ? sqlite3_column_int64(query.handle, 0) : 0;
  }

  void ForEachString(const std::function<void(std::int64_t, std::string_view)>& each) override {
    Statement rows;
    Prepare(rows, "SELECT id, text FROM strings ORDER BY id");
    while (Step(rows)) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(rows.handle, 1));
      each(sqlite3_column_int64(rows.handle, 0),
           std::string_view(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(rows.handle, 1))));
    }
  }

 private:
  void Prepare(Statement& statement, const char* sql) {
    if (sqlite3_prepare_v2(db_, sql, -1, &statement.handle, nullptr) != SQLITE_OK) FailOn(db_, file_, "read");
  }
  bool Step(Statement& statement) {
    const int stepped = sqlite3_step(statement.handle);
    if (stepped == SQLITE_ROW) return true;
    if (stepped != SQLITE_DONE) FailOn(db_, file_, "read");
    return false;
  }
  static std::string_view ColumnView(sqlite3_stmt* row, int at) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, at));
    return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(row, at))) : std::string_view();
  }
  Own own_;  // closed after every statement on it
  sqlite3* db_;
  const std::string& file_;
  const std::string& uri_;
};

}  // namespace

void Catalogue::Held(const std::function<void(CatalogueRead&)>& read) {
  Drained();
  const std::lock_guard<std::mutex> lock(mutex_);
  EndGroup();
  Execute("BEGIN IMMEDIATE");
  try {
    HeldRead held(db_.handle, file_, uri_);
    read(held);
    Execute("COMMIT");
  } catch (...) {
    sqlite3_exec(db_.handle, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace dwg
