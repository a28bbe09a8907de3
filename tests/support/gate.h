#pragma once

// A gate that work on another thread waits at until the test opens it: the
// test then acts while that work surely has not got past the gate, whatever
// the machine's speed. Opening it twice is harmless; a gate still shut when
// it goes is opened first, and it goes once no wait is left inside it.

#include <condition_variable>
#include <mutex>

namespace dwg::test {

class Gate {
 public:
  Gate() = default;
  ~Gate() {
    std::unique_lock<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return inside_ == 0; });
  }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    ++inside_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
    --inside_;
    changed_.notify_all();
  }
  void Open() {
    const std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // How many waits have begun (the work reached the gate).
  int Reached() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int waiting_ = 0;
  int inside_ = 0;
};

}  // namespace dwg::test
