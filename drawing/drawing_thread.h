#pragma once

// One thread that draws one task at a time, kept from task to task: each
// thread makes its own glyph caches and font faces, which a thread started
// afresh for every view would make again each time.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace dwg {

class DrawingThread {
 public:
  DrawingThread() = default;
  ~DrawingThread();
  DrawingThread(const DrawingThread&) = delete;
  DrawingThread& operator=(const DrawingThread&) = delete;

  // Runs `task` on the thread, once the task before has returned. Throws
  // std::system_error when no thread can be had. A task must not throw.
  void Run(std::function<void()> task);
  // Waits until the last task given has returned.
  void Wait();

 private:
  void Loop();

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::function<void()> task_;  ///< waiting to run
  bool busy_ = false;           ///< a task waits or runs
  bool quit_ = false;
};

}  // namespace dwg
