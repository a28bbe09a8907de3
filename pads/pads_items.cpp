#include "pads/pads_items.h"

#include <charconv>
#include <cstring>

#include "scanner/byte_lines.h"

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
  const std::size_t at = out.size();
  out.append(text);
  ReplaceLineBreaks(out, at);
  out.append(kLineEnd);
}

void ReplaceLineBreaks(std::string& text, std::size_t from) {
  // A byte at a time: find_first_of searches its set for every byte.
  for (auto at = text.begin() + static_cast<std::ptrdiff_t>(from); at != text.end(); ++at) {
    if (*at == '\r' || *at == '\n') *at = '?';
  }
}

}  // namespace dwg
