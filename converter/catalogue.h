#pragma once

// OUTDIR/index.sqlite, the archive's catalogue: every drawing converted into
// OUTDIR with --write index, its facts, outputs and texts, for sqlite3,
// Python or any SQLite tool (the schema, an interface, is in the README),
// and the one store the index page is made from. Several runs on one
// machine may write it at once (SQLite's locks, waited for); drawings' rows
// are added or replaced a drawing whole at a time, in transactions of a few
// drawings at most a tenth of a second apart, so a run killed part-way
// leaves the drawings it completed but its last tenth of a second's, and
// nothing half.

#include <cstdint>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <thread>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "converter/distinct_texts.h"
#include "converter/index_entry.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dwg {

inline constexpr const char* kCatalogueFile = "index.sqlite";
inline constexpr int kCatalogueVersion = 3;  ///< PRAGMA user_version of the schema written

// A drawing's row as the page lists it.
struct CatalogueDrawing {
  std::int64_t id = 0;
  std::string name, path, failure, losses;  ///< UTF-8
  std::int64_t sheetX = 0, sheetY = 0, lines = 0, outlines = 0, texts = 0;
  bool lost = false;
  std::string picture;  ///< its link from OUTDIR, or empty
  std::int64_t pictureWidth = 0, pictureHeight = 0;
  std::vector<std::pair<std::string, std::string>> outputs;  ///< (what, link from OUTDIR)
  std::string source;  ///< the drawing's absolute path as a link, or empty
  std::vector<std::string> title;  ///< its title block's texts, nearest the corner first (UTF-8)
};

// The catalogue as one run sees it, held against every other run's writes
// while it is read.
class CatalogueRead {
 public:
  virtual ~CatalogueRead() = default;
  // In the order of their ids, which is the order they went in.
  virtual void ForEachDrawing(const std::function<void(const CatalogueDrawing&)>& each) = 0;
  // The same drawings' ids and sheets alone.
  virtual void ForEachSheet(const std::function<void(std::int64_t id, std::int64_t x, std::int64_t y)>& each) = 0;
  // The rows of packed texts (converter/catalogue_texts.h) of the drawings
  // with ids from `first` to `last`, a drawing's one after another, in the
  // order of ForEachDrawing; until `each` returns false.
  virtual void ForEachTextPart(
      std::int64_t first, std::int64_t last,
      const std::function<bool(std::int64_t drawing, std::string_view places, std::string_view strings)>& each) = 0;
  // Another reader of the same rows, on a connection of its own, to be read
  // from another thread beside this one (what it reads is what this reads:
  // no run writes while the catalogue is held). Null where none can be opened.
  virtual std::unique_ptr<CatalogueRead> Beside() = 0;
  virtual void ForEachString(const std::function<void(std::int64_t id, std::string_view text)>& each) = 0;
  virtual std::int64_t LastStringId() = 0;
};

class Catalogue {
 public:
  // Opens OUTDIR/index.sqlite, made where there is none, an older version's
  // brought up to this one. Throws a Failure, having written nothing, where
  // something else is under its name or its journal's (a link, a FIFO, a
  // folder, another user's file: "Cannot create file"), a file that is no
  // catalogue of ours (its tables not all there), one of a later version,
  // or one that cannot be written.
  explicit Catalogue(const std::string& outDir);
  ~Catalogue();
  Catalogue(const Catalogue&) = delete;
  Catalogue& operator=(const Catalogue&) = delete;

  // Adds the drawing's rows, in place of those of the same outputs (`key`:
  // their name inside OUTDIR), by whatever name they were made; from any
  // thread. Packed ahead (a drawing of an archive), they are written by the
  // catalogue's thread after Put returns, with the next drawings'; Flush
  // waits for them, and throws where any could not be written. Else (a
  // drawing of millions of texts) they are written before Put returns, and
  // Put throws where they cannot be.
  // `moreTexts`, where given, hands over its texts after the entry's own
  // (a drawing's texts read back from where they were kept during its scan).
  using TextSource = std::function<void(const std::function<void(const IndexText&)>&)>;
  void Put(const IndexEntry& entry, const std::string& key, const TextSource& moreTexts = {});

  // Adds every drawing of the catalogue at `otherFile` (another OUTDIR's,
  // whose files were copied into this one) in place of those of the same
  // outputs here. Throws a Failure, having added nothing, where it cannot
  // be read or is not a catalogue of this version.
  std::size_t AddFrom(const std::string& otherFile);
  // Throws the Failure AddFrom would before it adds anything: for every
  // catalogue to add, before any is.
  void CheckOther(const std::string& otherFile);

  // True until the entry files of an index kept before the catalogue
  // (converter/old_entries.h) have been added to it, which EntryFilesAdded notes.
  bool OwesEntryFiles() const { return !entryFilesAdded_; }
  void EntryFilesAdded();

  // Writes what Put has not yet; throws a Failure where it cannot, or where
  // rows of drawings Put took could not be written after it returned.
  void Flush();

  // Runs `read` with no other run writing until it returns (so that what is
  // made from it is made from the latest rows, whichever run ends last).
  void Held(const std::function<void(CatalogueRead&)>& read);

 private:
  // Another catalogue attached as "other", read-only as it lies, checked;
  // detached when this goes.
  struct Attached {
    sqlite3* db = nullptr;
    Attached(sqlite3* handle) : db(handle) {}
    Attached(Attached&& from) noexcept : db(std::exchange(from.db, nullptr)) {}
    Attached(const Attached&) = delete;
    ~Attached();
  };
  Attached Attach(const std::string& otherFile);
  // The constructor's steps: the connection opened as the run needs it;
  // the file's version, refused where it is not a catalogue this run can
  // write; its schema made or brought up to this version, rows kept.
  void Open();
  int VersionFound();
  void BringUpToDate(int found, const std::string& outDir);
  [[noreturn]] void FailNotOurs() const;
  void LinkVersion1Files(const std::string& outDir);
  void PackVersion2Places();
  void Execute(const char* sql);
  std::int64_t Number(const char* sql);  // a query's one number
  [[noreturn]] void Fail(const std::string& doing);

  struct Connection {
    sqlite3* handle = nullptr;
    ~Connection();  // closed, an unfinished transaction rolled back
  };
  // The statements a drawing's rows are written with, prepared once.
  struct PutStatements;
  PutStatements& Statements();  // prepared on first use
  void AddTextPart(std::int64_t drawing, std::int64_t part, const std::string& places, const std::string& strings);
  void SetTitle(std::int64_t drawing, const std::vector<std::string>& title);
  void Done(sqlite3_stmt* statement);  // a statement that changes rows, run and made ready again
  // A drawing's texts packed before the catalogue is held (PackedAhead).
  struct Packed {
    std::vector<std::pair<std::string, std::string>> parts;  ///< (places, strings)
    std::vector<std::string> title;
    std::vector<std::pair<std::string, std::int64_t>> added;  ///< texts new to the run, with the ids given them
  };
  // Texts' ids, looked up by a text's characters or, hashed already
  // (DistinctTexts), by those with their hash.
  struct HashedText {
    std::string_view text;
    std::size_t hash;
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return HashOfText(text); }
    std::size_t operator()(const HashedText& text) const { return text.hash; }
  };
  struct TextEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return a == b; }
    bool operator()(const HashedText& a, std::string_view b) const { return a.text == b; }
    bool operator()(std::string_view a, const HashedText& b) const { return a == b.text; }
  };
  using StringIds = std::unordered_map<std::string, std::int64_t, TextHash, TextEqual>;
  std::optional<Packed> PackedAhead(const IndexEntry& entry, const TextSource& moreTexts);
  std::atomic<std::int64_t> nextId_{0};  ///< the id the run gives the next text new to it
  // Drawings packed ahead are written by a thread of the catalogue's own,
  // in the order they came, a group of them to a transaction (at most
  // kGroupDrawings, kGroupTime): a commit a drawing, and the lock handed
  // from worker to worker, cost more than the rows, with 15 workers
  // waiting. A drawing whose rows could not be written is counted, and told
  // of by Flush.
  struct Queued {
    IndexEntry entry;  // without its texts
    std::string key;
    Packed packed;
    std::size_t bytes;  ///< of its packed rows
  };
  static constexpr std::size_t kGroupDrawings = 64, kMostQueued = 256, kMostQueuedBytes = std::size_t{32} << 20;
  static constexpr std::size_t kMostPending = 16384;  ///< texts new to the catalogue a group holds back at most
  static constexpr std::chrono::milliseconds kGroupTime{100};
  void PutHeld(const IndexEntry& entry, const std::string& key, const Packed* ahead, const TextSource& moreTexts);
  // Its parts, with mutex_ held, in the drawing's savepoint (PutHeld).
  std::int64_t PutDrawingRow(const IndexEntry& entry, const std::string& key);
  std::vector<std::string> PutTexts(std::int64_t id, const IndexEntry& entry, const Packed* ahead,
                                    const TextSource& moreTexts, std::vector<std::string>& madeHere);
  std::unordered_map<std::int64_t, std::int64_t> AddGivenStrings(const Packed& ahead, std::vector<std::string>& madeHere);
  std::int64_t StringId(const std::string& characters, std::vector<std::string>& madeHere);
  std::optional<std::int64_t> FoundId(const std::string& characters);
  bool IdTaken(std::int64_t id);
  std::optional<std::int64_t> FirstNumber(sqlite3_stmt* query);
  std::int64_t FreshId();
  void AddPending(const std::string& characters, std::int64_t id);
  void InsertPending();  // the group's pending texts; a Failure where SQLite refuses one
  std::optional<std::int64_t> KnownId(const std::string& characters);
  void KeepNew(const std::string& characters, std::int64_t id, std::vector<std::string>& madeHere);
  void IdsAfterTheCatalogues();
  void WriteQueued();
  void Drained();  // until every drawing queued is written
  StringIds EndGroup();   // commits the group, if any; its new texts' ids
  StringIds EndGroupNoted();  // as EndGroup, its failure noted for Flush
  void NoteLoss(const std::string& drawing, const std::exception& error) noexcept;  // the first, for Flush
  void GroupLost();       // its rows gone with the transaction
  void MakeKnown(StringIds committed);
  void MakeKnownQuietly(StringIds committed) noexcept;  // what cannot be known (no memory) is only slower
  void IdsAfter(std::int64_t id);
  bool inGroup_ = false;
  std::size_t drawingsInGroup_ = 0, lostDrawings_ = 0;
  std::string firstLoss_;
  std::chrono::steady_clock::time_point groupBegan_;
  std::mutex queueLock_;
  std::condition_variable queueChanged_;
  std::deque<Queued> queue_;
  std::size_t queuedBytes_ = 0;
  bool writing_ = false, stopping_ = false;
  std::thread writer_;
  void CheckpointIfDue();
  std::string file_, uri_;
  bool entryFilesAdded_ = true;
  Connection db_;
  std::unique_ptr<PutStatements> put_;  // before db_ goes
  // The log copied into the file beside the drawings' writes, on a
  // connection of its own, not by the commit that fills it (with the
  // catalogue held, and a wait for the disk).
  Connection checkpointer_;  // before db_ goes, which then copies the rest
  std::mutex checkpointing_;
  std::atomic<int> logFrames_{0};  ///< pages in the log, after the last commit
  std::atomic<int> logCopied_{0};  ///< of them, those the last checkpoint copied
  std::mutex mutex_;
  // The ids of texts already in the catalogue (they never change), and
  // those of the transaction under way, known once it commits. knownStrings_
  // is read and changed with knownLock_ held (shared to read), newStrings_
  // with mutex_.
  StringIds knownStrings_, newStrings_;
  // The group's texts new to the catalogue, inserted as it commits (with mutex_).
  std::vector<std::pair<std::string, std::int64_t>> pending_;
  StringIds pendingIds_;
  std::shared_mutex knownLock_;
};

}  // namespace dwg
