#include "converter/picture_thread.h"

namespace dwg {
namespace {

// Events (or bytes of texts) per batch: few hand-overs, and at most a few
// batches waiting, so the scan never runs more than that far ahead of the
// pictures, nor holds more than a few MB for them.
constexpr std::size_t kBatchEvents = 4096;
constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
constexpr std::size_t kMostWaiting = 4;

}  // namespace

// What the scan calls: each event kept for the thread.
class PictureThread::Feeder final : public ScanListener {
 public:
  explicit Feeder(PictureThread& owner) : owner_(owner) {}

  void ScanStarted(const std::string& fileName) override { owner_.Push({Started{}, 0}, fileName); }
  void SheetDecoded(const SheetSize& sheet) override { owner_.Push({sheet, 0}, {}); }
  void LineDecoded(const LineRecord& r, std::int32_t i) override { owner_.Push({r, i}, {}); }
  void ComponentDecoded(const ComponentRecord& r, std::int32_t i) override {
    const ComponentFixed fixed{r.BlockCount, r.X, r.Y, r.Width, r.Height, r.ComponentNumber};
    owner_.Push({fixed, i},
                std::string_view(reinterpret_cast<const char*>(r.ExtraBlocks.data()), r.ExtraBlocks.size()));
  }
  void TextDecoded(const TextRecord& r, std::int32_t i) override {
    const TextFixed fixed{r.BlockCount,   r.TextMode,    r.X, r.Y, r.TextHeight, r.TextRotation,
                          r.TextAltered, static_cast<std::uint32_t>(r.SourceText.size())};
    owner_.Push({fixed, i}, r.Text, r.SourceText);
  }
  void OtherDecoded(const OtherRecord& r, std::int32_t i) override { owner_.Push({r, i}, {}); }
  void RecordEnded(const RecordExtent& extent, std::int32_t i) override { owner_.Push({Ended{extent}, i}, {}); }
  void ScanFinished(std::uint64_t fileBytes) override { owner_.Push({Finished{fileBytes}, 0}, {}); }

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

ScanListener& PictureThread::Feed(ScanListener& pictures) {
  Abandon();  // whatever an earlier drawing left
  const std::lock_guard<std::mutex> lock(mutex_);
  pictures_ = &pictures;
  return *feeder_;
}

void PictureThread::Push(Event event, std::string_view bytes, std::string_view more) {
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
  event.bytesCount = bytes.size() + more.size();
  batch.bytes.append(bytes);
  batch.bytes.append(more);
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
    ScanListener* pictures = failure_ ? nullptr : pictures_;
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

void PictureThread::Replay(const Batch& batch, ScanListener& pictures) {
  // Kept from record to record: their strings and vectors keep their room.
  thread_local TextRecord text;
  thread_local ComponentRecord component;
  for (const Event& event : batch.events) {
    const std::string_view bytes(batch.bytes.data() + event.bytesFrom, event.bytesCount);
    std::visit(
        [&](const auto& values) {
          using T = std::decay_t<decltype(values)>;
          if constexpr (std::is_same_v<T, Started>) {
            pictures.ScanStarted(std::string(bytes));
          } else if constexpr (std::is_same_v<T, SheetSize>) {
            pictures.SheetDecoded(values);
          } else if constexpr (std::is_same_v<T, LineRecord>) {
            pictures.LineDecoded(values, event.recordIndex);
          } else if constexpr (std::is_same_v<T, ComponentFixed>) {
            component.BlockCount = values.BlockCount;
            component.X = values.X;
            component.Y = values.Y;
            component.Width = values.Width;
            component.Height = values.Height;
            component.ComponentNumber = values.ComponentNumber;
            component.ExtraBlocks.assign(bytes.begin(), bytes.end());
            pictures.ComponentDecoded(component, event.recordIndex);
          } else if constexpr (std::is_same_v<T, TextFixed>) {
            text.BlockCount = values.BlockCount;
            text.TextMode = values.TextMode;
            text.X = values.X;
            text.Y = values.Y;
            text.TextHeight = values.TextHeight;
            text.TextRotation = values.TextRotation;
            text.TextAltered = values.TextAltered;
            const std::size_t own = bytes.size() - values.sourceBytes;
            text.Text.assign(bytes.substr(0, own));
            text.SourceText.assign(bytes.substr(own));
            pictures.TextDecoded(text, event.recordIndex);
          } else if constexpr (std::is_same_v<T, OtherRecord>) {
            pictures.OtherDecoded(values, event.recordIndex);
          } else if constexpr (std::is_same_v<T, Ended>) {
            pictures.RecordEnded(values.extent, event.recordIndex);
          } else {
            pictures.ScanFinished(values.fileBytes);
          }
        },
        event.values);
  }
}

}  // namespace dwg
