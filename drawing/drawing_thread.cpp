/*
 * A lazily started worker runs one task at a time, with one condition variable signalling both new
 * work and completion.
 */
#include "drawing/drawing_thread.h"

namespace dwg {

DrawingThread::~DrawingThread() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void DrawingThread::Run(std::function<void()> task) {
  Wait();
  // Started before busy_ is set: if this throws, a later Wait() still returns.
  if (!thread_.joinable()) thread_ = std::thread([this] { Loop(); });
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    task_ = std::move(task);
    busy_ = true;
  }
  changed_.notify_all();
}

void DrawingThread::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return !busy_; });
}

void DrawingThread::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return quit_ || task_; });
    // Tested before task_, so destruction drops a task not yet begun.
    if (quit_) return;
    std::function<void()> task = std::move(task_);
    // A moved-from std::function may still test true, which would end the next wait wrongly.
    task_ = nullptr;
    lock.unlock();
    task();
    task = nullptr;  // what it holds goes before the caller hears it is done
    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
}

}  // namespace dwg
