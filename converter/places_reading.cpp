#include "converter/places_reading.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "converter/catalogue_texts.h"

namespace dwg {
namespace {

constexpr std::size_t kDrawingsARun = 64;                    // a reader's drawings at a time
constexpr std::size_t kAheadBytes = std::size_t{2} << 20;    // a run read ahead of the page at most
constexpr std::size_t kBatchBytes = std::size_t{256} << 10;  // handed over together

// A row or a drawing's end, as a reader hands it over.
struct Read {
  std::size_t drawing = 0;
  bool end = false;
  std::string places;
  std::vector<std::uint32_t> numbers;
  std::size_t Bytes() const { return places.size() + numbers.size() * sizeof(std::uint32_t) + sizeof(Read); }
};

// Reads the drawings from `begin` to `end` of `ids` (those of one run)
// through `read`, handing each row and end to `hand` until it returns false.
void ReadRun(CatalogueRead& read, const std::vector<std::int64_t>& ids, std::size_t begin, std::size_t end,
             std::size_t texts, const std::function<bool(Read&&)>& hand) {
  std::size_t at = begin, current = end;
  std::vector<std::uint32_t> numbers, rowNumbers;
  bool going = true;
  const auto endDrawing = [&] {
    if (current == end) return;
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    going = going && hand(Read{current, true, {}, std::move(numbers)});
    numbers.clear();
  };
  read.ForEachTextPart(ids[begin], ids[end - 1], [&](std::int64_t drawing, std::string_view places,
                                                      std::string_view strings) {
    while (at < end && ids[at] < drawing) ++at;
    if (at == end || ids[at] != drawing) return true;  // not listed
    // Only texts the catalogue holds: a row another tool changed is passed over.
    rowNumbers.clear();
    const bool sound = ForEachPackedString(strings, [&](std::int64_t id) {
      if (id >= 0 && static_cast<std::size_t>(id) < texts) rowNumbers.push_back(static_cast<std::uint32_t>(id));
    });
    const std::string_view elements = PackedElements(places);
    if (!sound || rowNumbers.empty() || elements.empty()) return true;
    if (current != at) {
      endDrawing();
      current = at;
    }
    numbers.insert(numbers.end(), rowNumbers.begin(), rowNumbers.end());
    going = going && hand(Read{at, false, std::string(elements), {}});
    return going;
  });
  endDrawing();
}

// One run's reads on their way from its reader to the page.
struct RunOnItsWay {
  std::deque<std::vector<Read>> batches;
  std::size_t bytes = 0;
  bool done = false;
  std::exception_ptr failure;
};

// The readers and what they share, under one lock (a handful of threads,
// handing over a batch of 256 KiB at a time); every reader stopped and
// joined when it goes.
class Readers {
 public:
  // At most `ahead` runs past the page's are read at once.
  Readers(const std::vector<std::int64_t>& ids, std::size_t texts, std::size_t ahead)
      : ids_(ids), texts_(texts), runs_((ids.size() + kDrawingsARun - 1) / kDrawingsARun), ahead_(ahead),
        onItsWay_(runs_) {}
  Readers(const Readers&) = delete;
  Readers& operator=(const Readers&) = delete;
  ~Readers() {
    {
      const std::lock_guard<std::mutex> held(lock_);
      stop_ = true;
      changed_.notify_all();
    }
    for (std::thread& thread : threads_) thread.join();
  }

  // False where no thread can be had for it.
  bool Start(CatalogueRead& source) {
    try {
      threads_.emplace_back([this, &source] { ReadRuns(source); });
    } catch (const std::exception&) {  // no thread, or no memory for one
      return false;
    }
    return true;
  }
  bool Started() const { return !threads_.empty(); }

  // Hands `each` the runs' reads in order, as they come.
  void Hand(const std::function<void(const PlacesRead&)>& each) {
    for (std::size_t r = 0; r < runs_; ++r) {
      RunOnItsWay& run = onItsWay_[r];
      {
        const std::lock_guard<std::mutex> held(lock_);
        pageRun_ = r;
        changed_.notify_all();  // the window moved
      }
      for (;;) {
        std::vector<Read> batch;
        {
          std::unique_lock<std::mutex> held(lock_);
          changed_.wait(held, [&] { return !run.batches.empty() || run.done; });
          if (run.batches.empty()) {
            if (run.failure) std::rethrow_exception(run.failure);
            break;
          }
          batch = std::move(run.batches.front());
          run.batches.pop_front();
          for (const Read& one : batch) run.bytes -= one.Bytes();
          changed_.notify_all();  // room in the run
        }
        for (const Read& one : batch) each({one.drawing, one.end, one.places, &one.numbers});
      }
    }
  }

 private:
  void ReadRuns(CatalogueRead& source) {
    for (std::size_t r; (r = nextRun_++) < runs_;) {
      RunOnItsWay& run = onItsWay_[r];
      {
        // No further ahead of the page than the readers' own runs: a run
        // read whole waits in memory until the page comes to it.
        std::unique_lock<std::mutex> held(lock_);
        changed_.wait(held, [&] { return r <= pageRun_ + ahead_ || stop_; });
        if (stop_) return;
      }
      std::vector<Read> batch;
      std::size_t batchBytes = 0;
      const auto handOver = [&] {
        std::unique_lock<std::mutex> held(lock_);
        changed_.wait(held, [&] { return run.bytes < kAheadBytes || stop_; });
        if (stop_) return false;
        run.bytes += batchBytes;
        run.batches.push_back(std::move(batch));
        changed_.notify_all();
        batch.clear();
        batchBytes = 0;
        return true;
      };
      std::exception_ptr failure;
      try {
        ReadRun(source, ids_, r * kDrawingsARun, std::min(ids_.size(), (r + 1) * kDrawingsARun), texts_,
                [&](Read&& one) {
                  if (stop_) return false;
                  batchBytes += one.Bytes();
                  batch.push_back(std::move(one));
                  return batchBytes < kBatchBytes || handOver();
                });
        if (!batch.empty()) handOver();
      } catch (...) {
        failure = std::current_exception();
      }
      const std::lock_guard<std::mutex> held(lock_);
      run.failure = failure;
      run.done = true;
      changed_.notify_all();
    }
  }

  const std::vector<std::int64_t>& ids_;
  const std::size_t texts_, runs_, ahead_;
  std::vector<RunOnItsWay> onItsWay_;
  std::atomic<std::size_t> nextRun_{0};
  std::mutex lock_;
  std::condition_variable changed_;
  std::size_t pageRun_ = 0;  ///< the run the page is handed
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;  // last: joined before what they use goes
};

}  // namespace

void ReadPlaces(CatalogueRead& read, const std::vector<std::int64_t>& ids, std::size_t texts, std::size_t readers,
                const std::function<void(const PlacesRead&)>& each) {
  if (ids.empty()) return;
  std::vector<std::unique_ptr<CatalogueRead>> beside;  // past the threads that read them
  Readers reading(ids, texts, readers);
  if (readers > 0 && reading.Start(read)) {
    for (std::size_t r = 1; r < readers; ++r) {
      std::unique_ptr<CatalogueRead> own = read.Beside();
      if (!own) break;
      beside.push_back(std::move(own));
      if (!reading.Start(*beside.back())) break;
    }
  }
  if (reading.Started()) {
    reading.Hand(each);
    return;
  }
  // No thread to be had: read here, a run at a time.
  for (std::size_t begin = 0; begin < ids.size(); begin += kDrawingsARun) {
    ReadRun(read, ids, begin, std::min(ids.size(), begin + kDrawingsARun), texts, [&](Read&& one) {
      each({one.drawing, one.end, one.places, &one.numbers});
      return true;
    });
  }
}

}  // namespace dwg
