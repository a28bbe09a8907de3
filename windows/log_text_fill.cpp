#include "windows/log_text_fill.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>

namespace dwg {
namespace {

// A slice ends once this much time has gone: the longest the windows wait
// for an event to be handled.
constexpr qint64 kSliceNs = 25'000'000;
// Lines appended at once, between looks at the clock.
constexpr std::size_t kPieceLines = 1024;

}  // namespace

void AppendLogText(QString& text, const LogLines& log, std::uint64_t from, std::uint64_t to, LogBlocks& blocks) {
  // The break follows its line, so that a piece never begins with one: a
  // line ending in CR and the next piece's LF would be one break (CR LF) in
  // the whole text but two in pieces.
  for (std::uint64_t i = from; i < to; ++i) {
    const std::string_view line = log.Line(i);
    text += QLatin1StringView(line.data(), static_cast<qsizetype>(line.size()));
    const bool broken = i + 1 < log.size();
    if (broken) text += QLatin1Char('\n');
    blocks.AddLine(i, line, broken);
  }
}

LogTextFill::LogTextFill(const LogLines& log, QPlainTextEdit& box) : log_(log), box_(box) {}

void LogTextFill::Start() {
  QTextDocument* document = box_.document();
  document->clear();
  undoWasOn_ = document->isUndoRedoEnabled();
  document->setUndoRedoEnabled(false);  // no undo of the fill itself
  blocks_.Clear();
  QTimer::singleShot(0, this, &LogTextFill::Slice);
}

void LogTextFill::Slice() {
  if (cancelled_ || finished_) return;
  QElapsedTimer clock;
  clock.start();
  const std::uint64_t lines = log_.size();
  try {
    QTextCursor end(box_.document());
    end.movePosition(QTextCursor::End);
    while (linesDone_ < lines && clock.nsecsElapsed() < kSliceNs) {
      const std::uint64_t to = std::min<std::uint64_t>(lines, linesDone_ + kPieceLines);
      piece_.clear();
      AppendLogText(piece_, log_, linesDone_, to, blocks_);
      if (const std::optional<Failure> problem = log_.Problem()) throw *problem;  // no empty lines for the log's
      end.insertText(piece_);
      linesDone_ = to;
    }
  } catch (...) {
    // Memory ran out: nothing may leave a timer's slot. The box is emptied
    // and the failure told once the wait is over.
    error_ = std::current_exception();
    piece_ = QString();
    box_.document()->clear();
    blocks_.Clear();
    Over();
    return;
  }
  if (linesDone_ < lines) {
    QTimer::singleShot(0, this, &LogTextFill::Slice);
    return;
  }
  Over();
}

void LogTextFill::Over() {
  QTextDocument* document = box_.document();
  document->setUndoRedoEnabled(undoWasOn_);
  document->setModified(false);
  box_.moveCursor(QTextCursor::Start);
  finished_ = true;
  emit finished();
}

void LogTextFill::Cancel() {
  if (cancelled_ || finished_) return;
  cancelled_ = true;
  box_.document()->clear();
  blocks_.Clear();
  Over();
}

}  // namespace dwg
