#include "windows/drawing_load.h"

#include <QMetaObject>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace dwg {

// What the worker and the window share; the worker keeps it alive while it
// runs, so the window may go away first.
struct DrawingLoad::Shared {
  Shared(const BuildSettings& b, const std::string& name) : build(b), fileName(name) {}
  const BuildSettings& build;
  std::string fileName;
  std::atomic<std::uint64_t> bytesScanned{0};
  std::atomic<bool> cancel{false};
  std::atomic<bool> started{false};
  std::atomic<std::uint64_t> fileBytes{0};  ///< 0 until known
  std::unique_ptr<DrawingSession> session;
  std::unique_ptr<ScannedDrawing> drawing;
  std::exception_ptr error;
  std::mutex mutex;              ///< guards owner
  DrawingLoad* owner = nullptr;  ///< told when the scan is over; null once it is gone
};

namespace {

std::mutex& HookMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::function<void()>& HeaderReadHook() {
  static auto* hook = new std::function<void()>;
  return *hook;
}

// Rides along with the scan: says how far it is and stops it when asked.
class ProgressListener final : public ScanListener {
 public:
  ProgressListener(std::atomic<std::uint64_t>& bytes, const std::atomic<bool>& cancel, std::atomic<bool>& started)
      : bytes_(bytes), cancel_(cancel), started_(started) {}
  // The file is open and its header read: from here what the scan makes
  // is shown, even when an error ends it part-way. A file that cannot be
  // opened (a FIFO, a folder, one that vanished) leaves the windows as they were.
  void SheetDecoded(const SheetSize&) override {
    started_ = true;
    std::function<void()> hook;
    {
      const std::lock_guard<std::mutex> lock(HookMutex());
      hook = HeaderReadHook();
    }
    if (hook) hook();
  }
  void RecordEnded(const RecordExtent& extent, std::int32_t) override {
    bytes_.store(extent.offset + extent.length - extent.missingBytes, std::memory_order_relaxed);
    // Ends the scan early; never leaves the worker.
    if (cancel_.load(std::memory_order_relaxed)) throw Failure(FailureKind::Cancelled, {});
  }

 private:
  std::atomic<std::uint64_t>& bytes_;
  const std::atomic<bool>& cancel_;
  std::atomic<bool>& started_;
};

}  // namespace

DrawingLoad::DrawingLoad(const BuildSettings& build, const std::string& fileName,
                         std::unique_ptr<ScannedDrawing> drawing)
    : fileName_(fileName), shared_(std::make_shared<Shared>(build, fileName)) {
  shared_->drawing = std::move(drawing);
  shared_->owner = this;
}

std::uint64_t DrawingLoad::FileBytes() const { return shared_->fileBytes.load(std::memory_order_relaxed); }

DrawingLoad::~DrawingLoad() {
  shared_->cancel = true;
  const std::lock_guard<std::mutex> lock(shared_->mutex);
  shared_->owner = nullptr;
}

namespace {

// Work still running beside the windows (scans, those cancelled included,
// and freeing what a scan replaced): the program waits for it before it
// takes Qt down under its feet.
// Never destroyed: work left running at the end (a read hung on a dead
// share) still counts itself out after the program's statics are gone.
std::mutex& RunningMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::condition_variable& RunningChanged() {
  static auto* changed = new std::condition_variable;
  return *changed;
}
int running = 0;

// Counts work running beside the windows while it lives.
class BackgroundWork {
 public:
  BackgroundWork() {
    const std::lock_guard<std::mutex> lock(RunningMutex());
    ++running;
  }
  ~BackgroundWork() {
    const std::lock_guard<std::mutex> lock(RunningMutex());
    --running;
    RunningChanged().notify_all();
  }
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;
};

}  // namespace

void RunBesideTheWindows(std::function<void()> work) {
  // Counted before the thread exists, uncounted with it: a thread that
  // cannot start throws from here with nothing left behind. What the work
  // holds goes while it is still counted. `work` throws nothing.
  auto counted = std::make_shared<BackgroundWork>();
  std::thread([work = std::move(work), counted]() mutable {
    work();
    work = nullptr;
    counted.reset();
  }).detach();
}

bool DrawingLoad::WaitForAll(std::chrono::milliseconds patience) {
  std::unique_lock<std::mutex> lock(RunningMutex());
  return RunningChanged().wait_for(lock, patience, [] { return running == 0; });
}

void DrawingLoad::Start() {
  RunBesideTheWindows([shared = shared_]() mutable {
    try {
      // The size, for the progress bar and the room kept for elements: asked
      // here, as on a dead share even that can hang.
      struct stat file {};
      if (::stat(shared->fileName.c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
        shared->fileBytes = static_cast<std::uint64_t>(file.st_size);
        if (shared->drawing) shared->drawing->ExpectFileBytes(static_cast<std::uint64_t>(file.st_size));
      }
      shared->session = std::make_unique<DrawingSession>(shared->build);
      ProgressListener progress(shared->bytesScanned, shared->cancel, shared->started);
      ScanListeners display{shared->drawing.get(), &progress};
      // The drawing keeps the elements: the session keeps a second store
      // only where there is no drawing.
      // The log is read again from the file as it is shown: a drawing of
      // millions of records would otherwise keep hundreds of MiB of text.
      shared->session->Scan(shared->fileName, &display, {.keepElements = !shared->drawing, .logFromFile = true});
    } catch (const Failure& failure) {
      if (failure.Kind() == FailureKind::Cancelled) shared->cancel = true;
      else shared->error = std::current_exception();
    } catch (...) {  // memory that ran out: carried to the window's thread
      shared->error = std::current_exception();
    }
    // The picture's painter belongs to this thread: put it down here.
    try {
      if (shared->drawing) {
        if (shared->cancel) shared->drawing->Abandon();
        else shared->drawing->ScanOver();
      }
    } catch (...) {
      if (!shared->error) shared->error = std::current_exception();
    }
    {
      const std::lock_guard<std::mutex> lock(shared->mutex);
      // Queued with the owner as context: dropped should it go before delivery.
      if (DrawingLoad* owner = shared->owner) {
        QMetaObject::invokeMethod(owner, [owner] { owner->Done(); }, Qt::QueuedConnection);
      }
    }
    shared.reset();  // a load abandoned by its window is freed here, while still counted
  });
}

void DrawingLoad::Done() {
  finished_ = true;
  emit finished();
}

void DrawingLoad::SetHeaderReadHook(std::function<void()> hook) {
  const std::lock_guard<std::mutex> lock(HookMutex());
  HeaderReadHook() = std::move(hook);
}

void DrawingLoad::Cancel() { shared_->cancel = true; }

std::uint64_t DrawingLoad::BytesScanned() const { return shared_->bytesScanned.load(std::memory_order_relaxed); }

bool DrawingLoad::Started() const { return finished_ && shared_->started && !shared_->cancel; }

bool DrawingLoad::Cancelled() const { return shared_->cancel; }

std::exception_ptr DrawingLoad::Error() const { return finished_ ? shared_->error : nullptr; }

std::unique_ptr<DrawingSession> DrawingLoad::TakeSession() { return finished_ ? std::move(shared_->session) : nullptr; }

std::unique_ptr<ScannedDrawing> DrawingLoad::TakeDrawing() { return finished_ ? std::move(shared_->drawing) : nullptr; }

}  // namespace dwg
