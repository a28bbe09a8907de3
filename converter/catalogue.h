#pragma once

// OUTDIR/index.sqlite, the archive's catalogue: every drawing converted into
// OUTDIR with --write index, its facts, outputs and texts, for sqlite3,
// Python or any SQLite tool (the schema, an interface, is in the README).
// Several runs may write it at once (SQLite's locks, waited for); each
// drawing's rows are added or replaced in a transaction of their own, so a
// run killed part-way leaves every drawing it completed and nothing half.

#include <mutex>
#include <string>

#include "converter/archive_index.h"

struct sqlite3;

namespace dwg {

inline constexpr const char* kCatalogueFile = "index.sqlite";
inline constexpr int kCatalogueVersion = 1;  ///< PRAGMA user_version of the schema written

class Catalogue {
 public:
  // Opens OUTDIR/index.sqlite, made where there is none. Throws a Failure,
  // having written nothing, where something else is under its name or its
  // journal's (a link, a FIFO, a folder, another user's file: "Cannot create
  // file"), a file that is no catalogue of ours (its tables not all there),
  // one of a later version, or one that cannot be written.
  explicit Catalogue(const std::string& outDir);
  ~Catalogue();
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  // Adds the drawing's rows, in place of those of the same outputs (`key`:
  // its index entry's file inside OUTDIR), by whatever name they were made;
  // from any thread. Throws a Failure where they cannot be written.
  void Put(const IndexEntry& entry, const std::string& key);

 private:
  void Execute(const char* sql);
  int Number(const char* sql);  // a query's one number
  [[noreturn]] void Fail(const std::string& doing);

  struct Connection {
    sqlite3* handle = nullptr;
    ~Connection();  // closed, an unfinished transaction rolled back
  };
  std::string file_;
  Connection db_;
  std::mutex mutex_;
};

}  // namespace dwg
