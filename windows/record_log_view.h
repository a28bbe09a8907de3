#pragma once

#include <QAbstractScrollArea>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <cstdint>
#include <optional>

#include "scanner/log_lines.h"

namespace dwg {

// A record log too long for an editable text box (millions of lines): shown
// straight from the session's lines, laying out only those on screen, read
// only, with a line that says so and "Edit", which hands the log to the text
// box after all. One row per log line; a CR or LF inside a Tarnwick text
// shows as its character, not as a break.
class RecordLogView : public QWidget {
  Q_OBJECT
 public:
  explicit RecordLogView(QWidget* parent);

  // The lines to show (kept by the caller; nothing: none), from the top.
  void SetLog(const LogLines* lines);
  const LogLines* Log() const { return lines_; }

  // The caret's line; a click or a cursor key moves it.
  std::optional<std::uint64_t> CurrentLine() const { return current_; }
  // Selects lines [first, first + count), the caret on the first, and
  // scrolls them to the middle, from their first character.
  void SelectLines(std::uint64_t first, std::uint64_t count);
  std::uint64_t SelectionCount() const { return selectionCount_; }
  // Where the reader is: the line at the top, and how far it is scrolled
  // across (pixels).
  std::uint64_t TopLine() const;
  int ScrolledAcross() const;
  // The longest line (the first of them); nothing without lines.
  std::optional<std::uint64_t> LongestLine() const { return longestLine_; }
  // The next line holding `text` (case-insensitive, as the text box
  // searches), from the caret's line on, wrapping round; `wrapped` says
  // whether it went past an end.
  std::optional<std::uint64_t> Find(const QString& text, bool backwards, bool& wrapped) const;

  QPushButton* EditButton() const { return edit_; }

 signals:
  void currentLineChanged(qulonglong line);
  // The user asked to edit the log.
  void editRequested();

 private:
  class Lines;
  void MoveCaret(std::int64_t line);
  // Once a line could not be read (the drawing changed on disk): said in
  // the note, in place of the line count.
  void SayIfUnreadable();

  QLabel* note_;
  QPushButton* edit_;
  Lines* area_;
  const LogLines* lines_ = nullptr;
  std::size_t longest_ = 0;  ///< bytes of the longest line
  std::optional<std::uint64_t> longestLine_;
  std::optional<std::uint64_t> current_;
  std::uint64_t selectionCount_ = 0;
  bool saidUnreadable_ = false;
};

}  // namespace dwg
