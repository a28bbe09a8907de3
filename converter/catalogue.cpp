#include "converter/catalogue.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "converter/terminal_text.h"
#include "scanner/failure.h"

namespace dwg {
namespace {

namespace fs = std::filesystem;

// Version 1. Paths and texts are UTF-8 (bytes that are not read as
// Latin-1); path_bytes keeps a drawing's name exactly as given. A row is a
// drawing's outputs in OUTDIR: `entry` (its index entry's file inside
// OUTDIR, as bytes) is what a later run of the same outputs replaces, by
// whatever name the drawing was given.
constexpr const char* kSchema = R"SQL(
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
  picture TEXT
);
CREATE TABLE outputs (
  drawing INTEGER NOT NULL REFERENCES drawings(id),
  kind TEXT NOT NULL,
  file TEXT NOT NULL
);
CREATE INDEX outputs_of ON outputs(drawing);
CREATE TABLE texts (
  id INTEGER PRIMARY KEY,
  drawing INTEGER NOT NULL REFERENCES drawings(id),
  record INTEGER NOT NULL,
  x INTEGER NOT NULL,
  y INTEGER NOT NULL,
  text TEXT NOT NULL
);
CREATE INDEX texts_of ON texts(drawing);
CREATE VIRTUAL TABLE texts_search USING fts5(text, content='texts', content_rowid='id',
                                             tokenize='unicode61 remove_diacritics 2');
CREATE TRIGGER texts_added AFTER INSERT ON texts BEGIN
  INSERT INTO texts_search(rowid, text) VALUES (new.id, new.text);
END;
CREATE TRIGGER texts_removed AFTER DELETE ON texts BEGIN
  INSERT INTO texts_search(texts_search, rowid, text) VALUES ('delete', old.id, old.text);
END;
PRAGMA user_version = 1;
)SQL";

// A prepared statement, finalized on every path.
struct Statement {
  sqlite3_stmt* handle = nullptr;
  ~Statement() { sqlite3_finalize(handle); }
};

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

}  // namespace

Catalogue::Catalogue(const std::string& outDir) : file_((fs::path(outDir) / kCatalogueFile).string()) {
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) CheckOwn(file_ + suffix);
  // On any failure below the connection goes with the half-made object,
  // and with it, unfinished, the transaction.
  const int opened = sqlite3_open_v2(file_.c_str(), &db_.handle,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW |
                                         SQLITE_OPEN_FULLMUTEX,
                                     nullptr);
  if (opened != SQLITE_OK) Fail("open");
  // Other runs into the same OUTDIR write it too: their locks are waited
  // for, well past any one drawing's rows.
  sqlite3_busy_timeout(db_.handle, 600000);
  // Until the schema is known to be ours, a failure is one of reading it.
  for (const char* sql : {"PRAGMA foreign_keys = ON", "BEGIN IMMEDIATE"}) {
    if (sqlite3_exec(db_.handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("read");
  }
  const int found = Number("PRAGMA user_version");
  if (found > kCatalogueVersion) {
    throw Failure::Saying(FailureKind::BadRequest, EscapedForTerminal(file_) + " is a catalogue of a later version (" +
                                                       std::to_string(found) + "); nothing was written");
  }
  const Failure notOurs =
      Failure::Saying(FailureKind::BadRequest, EscapedForTerminal(file_) + " is not a catalogue of drawings; nothing was written");
  if (found == 0 && Number("SELECT count(*) FROM sqlite_schema") != 0) throw notOurs;
  if (found == 0) Execute(kSchema);
  // Ours as this version makes it, every table and trigger there: else
  // every drawing would fail to go in.
  if (Number("SELECT count(*) FROM sqlite_schema WHERE name IN ('drawings', 'outputs', 'texts', 'texts_search', "
             "'texts_added', 'texts_removed')") != 6) {
    throw notOurs;
  }
  if (sqlite3_db_readonly(db_.handle, "main") == 1) throw Failure(FailureKind::CannotCreateFile, file_, EROFS);
  Execute("COMMIT");
}

Catalogue::~Catalogue() = default;

Catalogue::Connection::~Connection() { sqlite3_close(handle); }

int Catalogue::Number(const char* sql) {
  Statement query;
  if (sqlite3_prepare_v2(db_.handle, sql, -1, &query.handle, nullptr) != SQLITE_OK ||
      sqlite3_step(query.handle) != SQLITE_ROW) {
    Fail("read");
  }
  return sqlite3_column_int(query.handle, 0);
}

void Catalogue::Execute(const char* sql) {
  if (sqlite3_exec(db_.handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("write");
}

void Catalogue::Fail(const std::string& doing) {
  const int code = db_.handle ? sqlite3_errcode(db_.handle) : SQLITE_CANTOPEN;
  std::string why = db_.handle ? sqlite3_errmsg(db_.handle) : sqlite3_errstr(code);
  if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
    why = "not a catalogue (" + why + ")";
  }
  if (db_.handle) sqlite3_exec(db_.handle, "ROLLBACK", nullptr, nullptr, nullptr);
  throw Failure::Saying(code == SQLITE_NOTADB || code == SQLITE_CORRUPT ? FailureKind::BadRequest
                                                                        : FailureKind::StreamWrite,
                        "Cannot " + doing + " the catalogue " + EscapedForTerminal(file_) + ": " + why);
}

void Catalogue::Put(const IndexEntry& entry, const std::string& key) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Execute("BEGIN IMMEDIATE");
  try {
    const auto prepare = [&](Statement& statement, const char* sql) {
      if (sqlite3_prepare_v2(db_.handle, sql, -1, &statement.handle, nullptr) != SQLITE_OK) Fail("write");
    };
    const auto done = [&](Statement& statement) {
      if (sqlite3_step(statement.handle) != SQLITE_DONE) Fail("write");
    };
    const auto text = [](Statement& statement, int at, const std::string& value) {
      sqlite3_bind_text(statement.handle, at, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    };
    // What it had, gone: its texts (and their search entries), outputs, row.
    for (const char* sql : {"DELETE FROM texts WHERE drawing IN (SELECT id FROM drawings WHERE entry = ?1)",
                            "DELETE FROM outputs WHERE drawing IN (SELECT id FROM drawings WHERE entry = ?1)",
                            "DELETE FROM drawings WHERE entry = ?1"}) {
      Statement remove;
      prepare(remove, sql);
      sqlite3_bind_blob(remove.handle, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
      done(remove);
    }
    Statement drawing;
    prepare(drawing,
            "INSERT INTO drawings (path, path_bytes, name, folder, sheet_x, sheet_y, lines, outlines, texts, "
            "lost_something, losses, failure, picture, entry) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    sqlite3_bind_blob(drawing.handle, 14, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    text(drawing, 1, AsUtf8(entry.drawing));
    sqlite3_bind_blob(drawing.handle, 2, entry.drawing.data(), static_cast<int>(entry.drawing.size()), SQLITE_TRANSIENT);
    text(drawing, 3, AsUtf8(fs::path(entry.drawing).filename().string()));
    text(drawing, 4, AsUtf8(entry.folder));
    const bool failed = !entry.failure.empty();
    if (!failed) {
      sqlite3_bind_int(drawing.handle, 5, entry.sheetX);
      sqlite3_bind_int(drawing.handle, 6, entry.sheetY);
      sqlite3_bind_int64(drawing.handle, 7, static_cast<sqlite3_int64>(entry.lines));
      sqlite3_bind_int64(drawing.handle, 8, static_cast<sqlite3_int64>(entry.outlines));
      sqlite3_bind_int64(drawing.handle, 9, static_cast<sqlite3_int64>(entry.texts));
      text(drawing, 11, AsUtf8(entry.losses));
      if (!entry.picture.empty()) text(drawing, 13, InOutDir(entry.folder, entry.picture));
    } else {
      text(drawing, 12, AsUtf8(EscapedForTerminal(entry.failure)));
    }
    sqlite3_bind_int(drawing.handle, 10, entry.lost ? 1 : 0);
    done(drawing);
    const sqlite3_int64 id = sqlite3_last_insert_rowid(db_.handle);
    Statement output;
    prepare(output, "INSERT INTO outputs (drawing, kind, file) VALUES (?1, ?2, ?3)");
    for (const auto& [what, file] : entry.outputs) {
      sqlite3_reset(output.handle);
      sqlite3_bind_int64(output.handle, 1, id);
      text(output, 2, what);
      text(output, 3, InOutDir(entry.folder, file));
      done(output);
    }
    Statement texts;
    prepare(texts, "INSERT INTO texts (drawing, record, x, y, text) VALUES (?1, ?2, ?3, ?4, ?5)");
    for (const IndexText& t : entry.textList) {
      sqlite3_reset(texts.handle);
      sqlite3_bind_int64(texts.handle, 1, id);
      sqlite3_bind_int(texts.handle, 2, t.record);
      sqlite3_bind_int(texts.handle, 3, t.x);
      sqlite3_bind_int(texts.handle, 4, t.y);
      text(texts, 5, TextCharacters(t.bytes));
      done(texts);
    }
    Execute("COMMIT");
  } catch (...) {
    sqlite3_exec(db_.handle, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace dwg
