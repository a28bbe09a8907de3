#include "converter/picture_thread.h"

namespace dwg {
namespace {

// Elements (or bytes of texts) per batch: few hand-overs, and at most a few
// batches waiting, so the scan never runs more than that far ahead of the
// pictures, nor holds more than a few MB for them.
constexpr std::size_t kBatchEvents = 4096;
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
constexpr std::size_t kMostWaiting = 4;

}  // namespace

// What the scan's elements go to: each kept for the thread.
class PictureThread::Feeder final : public ElementListener {
 public:
  explicit Feeder(PictureThread& owner) : owner_(owner) {}

  void SheetDecoded(const SheetSize& sheet) override { owner_.Push({sheet}, {}); }
  void ElementDecoded(const DecodedElement& element, std::string_view text) override {
    owner_.Push({element}, text);
  }

 private:
  PictureThread& owner_;
};

PictureThread::PictureThread(void (*prepare)()) : feeder_(std::make_unique<Feeder>(*this)) {
  // Every batch there can be at once (waiting, being drawn, being filled):
  // giving one back never needs memory.
  waiting_.reserve(kMostWaiting + 2);
  spare_.reserve(kMostWaiting + 2);
  thread_ = std::thread([this, prepare] { Run(prepare); });
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return prepared_; });
}

PictureThread::~PictureThread() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    waiting_.clear();  // nothing is drawn any more
  }
  changed_.notify_all();
  thread_.join();
}

ElementListener& PictureThread::Feed(ElementListener& pictures) {
  Abandon();  // whatever an earlier drawing left
  const std::lock_guard<std::mutex> lock(mutex_);
  pictures_ = &pictures;
  return *feeder_;
}

void PictureThread::Push(Event event, std::string_view bytes) {
  if (failed_.load(std::memory_order_relaxed)) ThrowIfFailed();  // the scan stops at once
  if (!filling_) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (!spare_.empty()) {
        filling_ = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (!filling_) filling_ = std::make_unique<Batch>();
    filling_->events.reserve(kBatchEvents);
  }
  Batch& batch = *filling_;
  event.bytesFrom = batch.bytes.size();
  event.bytesCount = bytes.size();
  batch.bytes.append(bytes);
  batch.events.push_back(event);
  if (batch.events.size() == kBatchEvents || batch.bytes.size() >= kBatchBytes) HandOver();
}

void PictureThread::HandOver() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The pictures failed: the scan stops where it is, with their failure.
    changed_.wait(lock, [&] { return waiting_.size() < kMostWaiting || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    waiting_.push_back(std::move(filling_));
  }
  changed_.notify_all();
}

void PictureThread::Wait() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (filling_ && !filling_->events.empty() && !failure_) waiting_.push_back(std::move(filling_));
  }
  changed_.notify_all();
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return waiting_.empty() && !busy_; });
  if (filling_) {
    filling_->events.clear();
    filling_->bytes.clear();
  }
}

void PictureThread::ThrowIfFailed() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (failure_) std::rethrow_exception(failure_);
}

void PictureThread::Finish() {
  Wait();
  ThrowIfFailed();
}

void PictureThread::Abandon() noexcept {
  if (filling_) {
    filling_->events.clear();
    filling_->bytes.clear();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  for (auto& batch : waiting_) {
    batch->events.clear();
    batch->bytes.clear();
    spare_.push_back(std::move(batch));
  }
  waiting_.clear();
  changed_.wait(lock, [&] { return !busy_; });
  pictures_ = nullptr;
  failure_ = nullptr;
  failed_ = false;
}

void PictureThread::Run(void (*prepare)()) {
  try {
    if (prepare) prepare();
  } catch (...) {
    // A face that cannot be made fails the pictures that ask for it.
  }
  std::unique_lock<std::mutex> lock(mutex_);
  prepared_ = true;
  changed_.notify_all();
  for (;;) {
    changed_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
    if (stop_) return;
    std::unique_ptr<Batch> batch = std::move(waiting_.front());
    waiting_.erase(waiting_.begin());
    busy_ = true;
    ElementListener* pictures = failure_ ? nullptr : pictures_;
    lock.unlock();
    std::exception_ptr failed;
    if (pictures) {
      try {
        Replay(*batch, *pictures);
      } catch (...) {
        failed = std::current_exception();
      }
    }
    batch->events.clear();
    batch->bytes.clear();
    lock.lock();
    if (failed && !failure_) {
      failure_ = failed;
      failed_ = true;
    }
    spare_.push_back(std::move(batch));
    busy_ = false;
    changed_.notify_all();
  }
}

void PictureThread::Replay(const Batch& batch, ElementListener& pictures) {
  for (const Event& event : batch.events) {
    if (const auto* element = std::get_if<DecodedElement>(&event.values)) {
      pictures.ElementDecoded(*element, std::string_view(batch.bytes.data() + event.bytesFrom, event.bytesCount));
    } else {
      pictures.SheetDecoded(std::get<SheetSize>(event.values));
    }
  }
}

}  // namespace dwg
