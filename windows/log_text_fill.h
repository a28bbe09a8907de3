#pragma once

// The record log as the editable text box holds it: the log's lines joined
// by line breaks, and where each log line's blocks are (LogBlocks). A log of
// millions of lines takes seconds to put into the box, so a long one goes in
// a slice at a time, with the windows answering between slices.

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <cstdint>
#include <exception>

#include "scanner/log_lines.h"
#include "windows/background_task.h"
#include "windows/log_blocks.h"

namespace dwg {

// Appends log lines [from, to) to `text`, each followed by a line break but
// the log's last, and notes their blocks: pieces appended one after another
// give the text (and blocks) of the whole log appended at once.
void AppendLogText(QString& text, const LogLines& log, std::uint64_t from, std::uint64_t to, LogBlocks& blocks);

// Fills `box` with `log` on the windows' thread, in slices of a few tens of
// milliseconds each, so that the windows keep painting and Cancel is heard.
// The box ends as a bulk fill leaves it: the same blocks, unmodified, no
// undo of the fill. A cancelled fill leaves the box empty. The log and the
// box must stay as they are until it is over: the windows take no input
// meanwhile.
class LogTextFill final : public BackgroundTask {
  Q_OBJECT
 public:
  LogTextFill(const LogLines& log, QPlainTextEdit& box);

  void Start() override;
  void Cancel() override;
  Progress HowFar() const override { return {linesDone_, log_.size()}; }

  bool Finished() const { return finished_; }
  bool Cancelled() const { return cancelled_; }
  // What ended it early (memory that ran out); the box is left empty then.
  std::exception_ptr Error() const { return error_; }
  // Where the log's lines are in the box; once finished.
  LogBlocks TakeBlocks() { return std::move(blocks_); }

 private:
  void Slice();
  void Over();

  const LogLines& log_;
  QPlainTextEdit& box_;
  LogBlocks blocks_;
  QString piece_;
  std::uint64_t linesDone_ = 0;
  bool undoWasOn_ = true;
  bool cancelled_ = false;
  bool finished_ = false;
  std::exception_ptr error_;
};

}  // namespace dwg
