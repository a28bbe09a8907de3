/*
 * Shows a log one row per line, reading and drawing just the rows on screen. The inner scroll area
 * uses its vertical scroll value as the number of the top line, and takes the log, caret and
 * selection from the outer widget. Clicks and cursor keys go through MoveCaret, which changes that
 * shared state, scrolls the caret into view and signals the new line. SelectLines sets the same
 * state without a signal, and Find reports a line without moving anything. Painting reads through
 * the log pointer, so SetLog has to replace it before that log is destroyed.
 */
#include "windows/record_log_view.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <string>

#include "plotting/fonts.h"

namespace dwg {
namespace {

// Latin-1 gives each byte exactly one character, so no byte sequence can fail to decode.
QString LineText(std::string_view bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Scroll bars hold an int: a log longer than that scrolls in steps of lines.
constexpr std::uint64_t kMaxScrollValue = 1u << 30;

}  // namespace

// The scrolling rows themselves.
class RecordLogView::Lines : public QAbstractScrollArea {
 public:
  explicit Lines(RecordLogView& owner) : QAbstractScrollArea(&owner), owner_(owner) {
    setFont(WindowFont("Courier New", QFont::TypeWriter));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
  }

  // At least 1, because VisibleRows and the mouse handler divide by it.
  int RowHeight() const { return std::max(1, fontMetrics().lineSpacing()); }
  // Counts whole rows: a viewport 205 pixels high with rows of 20 gives 10. A row cut off at the
  // bottom is not counted, so MoveCaret scrolls to bring such a line fully into view.
  int VisibleRows() const { return std::max(1, viewport()->height() / RowHeight()); }
  std::uint64_t LineCount() const { return owner_.lines_ ? owner_.lines_->size() : 0; }

  std::uint64_t TopLine() const { return static_cast<std::uint64_t>(verticalScrollBar()->value()); }
  // The scroll bar clamps the value to the range Relayout gave it, so a line too near the end
  // simply shows the last page.
  void SetTopLine(std::uint64_t line) {
    verticalScrollBar()->setValue(static_cast<int>(std::min<std::uint64_t>(line, kMaxScrollValue)));
  }

  // Has to run whenever the log or the viewport size changes, as both scroll ranges depend on
  // them.
  void Relayout() {
    const std::uint64_t count = LineCount();
    const auto rows = static_cast<std::uint64_t>(VisibleRows());
    verticalScrollBar()->setRange(0, static_cast<int>(std::min<std::uint64_t>(count > rows ? count - rows : 0,
                                                                              kMaxScrollValue)));
    verticalScrollBar()->setPageStep(static_cast<int>(rows));
    verticalScrollBar()->setSingleStep(1);
    // The font is fixed pitch, so bytes times the width of one M estimate the longest line without
    // measuring it. The cap of 100000 bytes keeps the product within an int.
    const int width = fontMetrics().horizontalAdvance(QLatin1Char('M')) *
                      static_cast<int>(std::min<std::size_t>(owner_.longest_, 100000));
    horizontalScrollBar()->setRange(0, std::max(0, width + 8 - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    viewport()->update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
    if (!owner_.lines_) return;
    const int rowHeight = RowHeight();
    const int ascent = fontMetrics().ascent();
    // A margin of 4 pixels, moved left by the scroll; Relayout's extra 8 allows for it on both
    // sides.
    const int left = 4 - horizontalScrollBar()->value();
    const std::uint64_t top = TopLine();
    const std::uint64_t selectedFrom = owner_.current_.value_or(0);
    // The range is half open. After MoveCaret the count is 0, so it is empty and the caret's line
    // gets the paler caret colour below instead of the highlight.
    const std::uint64_t selectedTo = owner_.current_ ? selectedFrom + std::max<std::uint64_t>(owner_.selectionCount_, 0) : 0;
    // Goes one row past the whole ones, to fill the strip at the bottom that holds part of a row.
    for (int row = 0; row <= VisibleRows(); ++row) {
      const std::uint64_t line = top + static_cast<std::uint64_t>(row);
      if (line >= LineCount()) break;
      const int y = row * rowHeight;
      const bool selected = line >= selectedFrom && line < selectedTo;
      if (selected) painter.fillRect(0, y, viewport()->width(), rowHeight, palette().color(QPalette::Highlight));
      else if (owner_.current_ && line == *owner_.current_) {
        painter.fillRect(0, y, viewport()->width(), rowHeight, palette().color(QPalette::AlternateBase));
      }
      painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
      painter.drawText(left, y + ascent, LineText(owner_.lines_->Line(line)));
    }
    // Asked after the rows are drawn, so that a problem met while reading them is shown by this
    // same paint.
    owner_.SayIfUnreadable();
  }
  void resizeEvent(QResizeEvent* event) override {
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
  }
  // Rows are placed from the scroll values at paint time, so any scroll just needs a repaint.
  void scrollContentsBy(int, int) override { viewport()->update(); }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    // A click below the last line gives a number past the end, which MoveCaret clamps to the last
    // line.
    owner_.MoveCaret(static_cast<std::int64_t>(TopLine()) + static_cast<std::int64_t>(event->position().y()) / RowHeight());
  }
  void keyPressEvent(QKeyEvent* event) override {
    const auto at = static_cast<std::int64_t>(owner_.current_.value_or(TopLine()));
    const std::int64_t page = VisibleRows();
    switch (event->key()) {
      case Qt::Key_Up: owner_.MoveCaret(at - 1); break;
      case Qt::Key_Down: owner_.MoveCaret(at + 1); break;
      case Qt::Key_PageUp: owner_.MoveCaret(at - page); break;
      case Qt::Key_PageDown: owner_.MoveCaret(at + page); break;
      case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) owner_.MoveCaret(0);
        else horizontalScrollBar()->setValue(0);
        break;
      case Qt::Key_End:
        // An empty log gives -1 here, and MoveCaret returns before using it.
        if (event->modifiers() & Qt::ControlModifier) owner_.MoveCaret(static_cast<std::int64_t>(LineCount()) - 1);
        break;
      default: QAbstractScrollArea::keyPressEvent(event);
    }
  }

 private:
  RecordLogView& owner_;
};

RecordLogView::RecordLogView(QWidget* parent)
    : QWidget(parent), note_(new QLabel(this)), edit_(new QPushButton(QStringLiteral("Edit"), this)), area_(new Lines(*this)) {
  setObjectName(QStringLiteral("RecordLogView"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* header = new QHBoxLayout;
  note_->setTextFormat(Qt::PlainText);
  header->addWidget(note_, 1);
  header->addWidget(edit_);
  layout->addLayout(header);
  layout->addWidget(area_, 1);
  connect(edit_, &QPushButton::clicked, this, &RecordLogView::editRequested);
}

void RecordLogView::SetLog(const LogLines* lines) {
  lines_ = lines;
  // Known from the scan: a resize must not walk millions of lines.
  longestLine_ = lines ? lines->LongestLine() : std::nullopt;
  longest_ = longestLine_ ? lines->LongestBytes() : 0;
  // The caret and selection are line numbers in the previous log and mean nothing in the new one.
  current_.reset();
  selectionCount_ = 0;
  saidUnreadable_ = false;
  const std::uint64_t count = lines ? lines->size() : 0;
  note_->setText(QStringLiteral("%1 lines: read-only here").arg(QLocale(QLocale::English).toString(qulonglong(count))));
  note_->setToolTip(QStringLiteral("A record log this long is shown without an editable text box. "
                                   "Edit puts it into one (slow, and memory for several copies)."));
  area_->Relayout();
  area_->SetTopLine(0);
  area_->horizontalScrollBar()->setValue(0);
}

void RecordLogView::SayIfUnreadable() {
  // Every paint calls this; the flag makes the note change once for each log set.
  if (!lines_ || saidUnreadable_) return;
  if (const std::optional<Failure> problem = lines_->Problem()) {
    saidUnreadable_ = true;
    note_->setText(QString::fromLocal8Bit(problem->what()));
  }
}

std::uint64_t RecordLogView::TopLine() const { return area_->TopLine(); }

int RecordLogView::ScrolledAcross() const { return area_->horizontalScrollBar()->value(); }

// Takes any number and clamps it into the log; an empty log changes nothing. It drops the
// selection, and signals even when the caret stays on the same line.
void RecordLogView::MoveCaret(std::int64_t line) {
  if (!lines_ || lines_->size() == 0) return;
  const auto last = static_cast<std::int64_t>(lines_->size()) - 1;
  const auto target = static_cast<std::uint64_t>(std::clamp<std::int64_t>(line, 0, last));
  current_ = target;
  selectionCount_ = 0;
  const std::uint64_t top = area_->TopLine();
  const auto rows = static_cast<std::uint64_t>(area_->VisibleRows());
  if (target < top) area_->SetTopLine(target);
  else if (target >= top + rows) area_->SetTopLine(target - rows + 1);
  area_->viewport()->update();
  emit currentLineChanged(target);
}

void RecordLogView::SelectLines(std::uint64_t first, std::uint64_t count) {
  if (!lines_ || first >= lines_->size()) return;
  current_ = first;
  // Limits the count to the lines left after first, without forming first + count, which could
  // overflow. A count of 0 still selects one line.
  selectionCount_ = std::max<std::uint64_t>(1, std::min<std::uint64_t>(count, lines_->size() - first));
  const auto rows = static_cast<std::uint64_t>(area_->VisibleRows());
  // For first 1000, count 10 and 30 rows the middle is 1005 and the top becomes 990.
  const std::uint64_t middle = first + selectionCount_ / 2;
  area_->SetTopLine(middle > rows / 2 ? middle - rows / 2 : 0);
  area_->horizontalScrollBar()->setValue(0);
  area_->viewport()->update();
}

std::optional<std::uint64_t> RecordLogView::Find(const QString& text, bool backwards, bool& wrapped) const {
  wrapped = false;
  if (!lines_ || lines_->size() == 0 || text.isEmpty()) return std::nullopt;
  // Compared byte by byte, both sides folded as the text box folds case.
  std::array<char, 256> fold{};
  // A character whose folded form lies outside Latin-1 stands for itself, so each byte still maps
  // to one byte.
  for (int c = 0; c < 256; ++c) {
    const char16_t folded = QChar(char16_t(c)).toCaseFolded().unicode();
    fold[static_cast<std::size_t>(c)] = static_cast<char>(folded < 256 ? folded : c);
  }
  std::string needle;
  for (const QChar c : text) {
    if (c.unicode() > 0xFF) return std::nullopt;  // no 8-bit form: in no line
    needle.push_back(fold[c.unicode()]);
  }
  const auto matches = [&](std::uint64_t line) {
    const std::string_view bytes = lines_->Line(line);
    // The needle is folded already, so only the line's bytes go through the table.
    return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end(), [&](char a, char b) {
             return fold[static_cast<unsigned char>(a)] == b;
           }) != bytes.end();
  };
  const std::uint64_t count = lines_->size();
  if (!backwards) {
    // Starts after the caret, so repeating a search moves on. In 10 lines with the caret on 4 it
    // tries 5 to 9, then wraps to 0 to 4, the caret's own line last.
    const std::uint64_t start = current_ ? *current_ + 1 : 0;
    for (std::uint64_t line = start; line < count; ++line) {
      if (matches(line)) return line;
    }
    // Set before the second pass, so it is also true when nothing is found at all.
    wrapped = true;
    for (std::uint64_t line = 0; line < std::min(start, count); ++line) {
      if (matches(line)) return line;
    }
  } else {
    const std::uint64_t start = current_.value_or(count);  // lines before it
    for (std::uint64_t line = start; line-- > 0;) {
      if (matches(line)) return line;
    }
    wrapped = true;
    for (std::uint64_t line = count; line-- > start;) {
      if (matches(line)) return line;
    }
  }
  return std::nullopt;
}

}  // namespace dwg
