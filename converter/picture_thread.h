#pragma once

// A drawing's pictures drawn on a thread of their own, beside the scan that
// feeds them: drawing is most of a picture run's time, and the scan, the
// PADS file and the record log go on meanwhile on the worker's thread. The
// pictures hear the sheet and every element in the order the scan decoded
// them, on one thread, so every picture is what drawing during the scan
// gives; nothing else of a record (its extra blocks, a text's bytes as read)
// is copied for them. The thread is kept
// from drawing to drawing, for its caches of glyphs and slants.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "elements/element_listener.h"

namespace dwg {

class PictureThread {
 public:
  // Starts the thread and waits while it runs `prepare` (the plot fonts'
  // faces made, as every drawing thread makes them before any draws).
  // Throws std::system_error when no thread can be had.
  explicit PictureThread(void (*prepare)());
  ~PictureThread();
  PictureThread(const PictureThread&) = delete;
  PictureThread& operator=(const PictureThread&) = delete;

  // The listener for the elements of one drawing: what it hears goes to
  // `pictures` on the thread, until Finish or Abandon. What `pictures` throws
  // stops the drawing there; it is thrown to the scan at a later element, or
  // by Finish.
  ElementListener& Feed(ElementListener& pictures);
  // Waits until every element handed over is drawn, and throws what the
  // pictures threw. After a failed scan too: the pictures' failure came at
  // an earlier record than the scan's (which would never have got further).
  void Finish();
  // Stops drawing, waits for the thread and forgets any failure: the
  // pictures are let go of.
  void Abandon() noexcept;

 private:
  // The sheet, or an element with its text's bytes in the batch's byte store.
  struct Event {
    std::variant<SheetSize, DecodedElement> values;
    std::size_t bytesFrom = 0, bytesCount = 0;
  };
  struct Batch {
    std::vector<Event> events;
    std::string bytes;
  };
  class Feeder;

  void Push(Event event, std::string_view bytes);
  void HandOver();  // the batch being filled goes to the thread
  void Wait();
  void Run(void (*prepare)());
  static void Replay(const Batch& batch, ElementListener& pictures);
  void ThrowIfFailed();

  std::unique_ptr<Feeder> feeder_;
  std::unique_ptr<Batch> filling_;  ///< the scan's, until handed over; made at the first event
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<Batch>> waiting_;  ///< handed over, not yet drawn
  std::vector<std::unique_ptr<Batch>> spare_;    ///< drawn, to be filled again
  ElementListener* pictures_ = nullptr;
  bool busy_ = false;     ///< the thread is drawing a batch
  bool prepared_ = false;
  bool stop_ = false;
  std::exception_ptr failure_;  ///< what the pictures threw; nothing more is drawn
  std::atomic<bool> failed_{false};  ///< failure_ is set: the scan's next event stops it
  std::thread thread_;
};

}  // namespace dwg
