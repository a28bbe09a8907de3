#include "pads/pads_items.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace dwg {
namespace {

// Formats into a small local buffer: a piece's or item's position lines are
// short, and millions of them are written.
class LineText {
 public:
  LineText& operator<<(std::string_view text) {
    std::memcpy(end_, text.data(), text.size());
    end_ += text.size();
    return *this;
  }
  LineText& operator<<(std::int32_t value) {
    end_ = std::to_chars(end_, end_ + 11, value).ptr;
    return *this;
  }
  // "<x> <y>" and the line end.
  LineText& Point(std::int32_t x, std::int32_t y) { return *this << x << " " << y << kLineEnd; }
  void AppendTo(std::string& out) const { out.append(buffer_, static_cast<std::size_t>(end_ - buffer_)); }

 private:
  char buffer_[256];  // the longest: a closed piece, 7 lines of at most 36 bytes
  char* end_ = buffer_;
};

// Line `index` of formatted text whose every line ends in CR LF.
std::string LineOf(std::string_view text, std::size_t index) {
  for (; index > 0; --index) text.remove_prefix(text.find(kLineEnd) + kLineEnd.size());
  return std::string(text.substr(0, text.find(kLineEnd)));
}

// Formats the items into a reused buffer and hands it on whenever it is full.
template <typename Items, typename AppendOne>
void Stream(const Items& items, ByteSink& sink, AppendOne&& appendOne) {
  std::string buffer;
  buffer.reserve(std::min(kPadsWritePiece + 4096, items.size() * 64));  // a short list needs no large buffer
  for (const auto& item : items) {
    appendOne(item, buffer);
    if (buffer.size() >= kPadsWritePiece) {
      sink.Write(buffer);
      buffer.clear();
    }
  }
  if (!buffer.empty()) sink.Write(buffer);
}

}  // namespace

void AppendPieceText(const LinePiece& p, std::string& out) {
  LineText text;
  text << "NAME" << p.recordIndex << " LINES " << p.ox << " " << p.oy << " 1 0" << kLineEnd;
  if (!p.closed) {
    text << "OPEN 2 10 255" << kLineEnd;
    text.Point(0, 0).Point(p.a, p.b).AppendTo(out);
    return;
  }
  text << "CLOSED 5 5 0" << kLineEnd;
  text.Point(0, 0).Point(p.a, 0).Point(p.a, -p.b).Point(0, -p.b).Point(0, 0).AppendTo(out);
}

void AppendTextItemText(const TextItem& t, std::string_view text, std::string& out) {
  LineText position;
  position << t.x << " " << t.y << " " << t.rotation << " 0 " << t.height << " 10" << kLineEnd;
  position.AppendTo(out);
  out.append(text);
  out.append(kLineEnd);
}

void PadsLineItems::Add(const LinePiece& piece) {
  pieces_.push_back(piece);
  lines_ += piece.closed ? 7 : 4;
}

std::string PadsLineItems::operator[](std::size_t line) const {
  for (const LinePiece& piece : pieces_) {  // slow, but only tests and tools ask
    const std::size_t count = piece.closed ? 7 : 4;
    if (line < count) {
      std::string text;
      AppendPieceText(piece, text);
      return LineOf(text, line);
    }
    line -= count;
  }
  return {};
}

void PadsTextItems::Add(const TextItem& item, std::string_view text) {
  TextItem stored = item;
  stored.text = TextPlace::At(texts_.size(), text.size());
  texts_.append(text);
  items_.push_back(stored);
}

std::string PadsTextItems::operator[](std::size_t line) const {
  const TextItem& item = items_.at(line / 2);
  std::string text;
  AppendTextItemText(item, Text(item), text);
  return LineOf(text, line % 2);
}

void WriteLines(const PadsTextItems& items, ByteSink& sink) {
  Stream(items.Items(), sink, [&](const TextItem& item, std::string& out) { AppendTextItemText(item, items.Text(item), out); });
}

void WriteLines(const PadsLineItems& items, ByteSink& sink) {
  Stream(items.Pieces(), sink, [](const LinePiece& piece, std::string& out) { AppendPieceText(piece, out); });
}

}  // namespace dwg
