#pragma once

// A scan on a thread of its own, so that the windows keep painting and a
// drawing of millions of records can be cancelled. It fills a new session and
// a new kept drawing; the windows take them over only once it is over, so a
// cancelled scan leaves the drawing on show as it was.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "session/build_settings.h"
#include "session/drawing_session.h"
#include "drawing/scanned_drawing.h"
#include "windows/background_task.h"

namespace dwg {

// Runs `work` on a thread of its own beside the windows, counted until it
// ends (DrawingLoad::WaitForAll waits for all of it before the program
// takes Qt down) and never joined: a read hung on a dead share must hold
// neither the windows nor the program's end. Throws std::system_error,
// having started nothing, when no thread can be had.
void RunBesideTheWindows(std::function<void()> work);

class DrawingLoad final : public BackgroundTask {
  Q_OBJECT
 public:
  DrawingLoad(const BuildSettings& build, const std::string& fileName, std::unique_ptr<ScannedDrawing> drawing);
  // A load still running is cancelled and left to end on its own: a read
  // that hangs (a dead network share) must not hang the window with it.
  ~DrawingLoad() override;

  void Start() override;
  // Waits until no scan runs (cancelled ones finish their record); false
  // when one still runs after `patience` (a read that hangs).
  static bool WaitForAll(std::chrono::milliseconds patience);
  // For tests: runs on every scan's thread once the drawing's header is
  // read, before its first record. A test holds a scan there (a latch) to
  // act while it surely runs. Empty (the default): nothing runs.
  static void SetHeaderReadHook(std::function<void()> hook);
  // Stops the scan at its next record; finished() still follows.
  void Cancel() override;

  // How far the scan is, for a progress bar; the size is 0 when unknown.
  std::uint64_t BytesScanned() const;
  std::uint64_t FileBytes() const;
  Progress HowFar() const override { return {BytesScanned(), FileBytes()}; }
  const std::string& FileName() const { return fileName_; }

  // Once finished: whether the file was opened and its header read (what
  // the scan made is then to be shown, even when an error ended it), and the
  // error that ended it, if any. Take* hand over the results.
  bool Finished() const { return finished_; }
  bool Started() const;
  bool Cancelled() const;
  std::exception_ptr Error() const;
  std::unique_ptr<DrawingSession> TakeSession();
  std::unique_ptr<ScannedDrawing> TakeDrawing();

 private:
  struct Shared;
  void Done();

  std::string fileName_;
  std::shared_ptr<Shared> shared_;
  bool finished_ = false;
};

}  // namespace dwg
