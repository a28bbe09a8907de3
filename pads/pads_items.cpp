#include "pads/pads_items.h"

namespace dwg {
namespace {

constexpr std::size_t kWritePiece = 1 << 16;

// "NAME<index> LINES <ox> <oy> 1 0": the piece's name line at its origin.
void AddPieceName(std::int32_t recordIndex, std::int32_t ox, std::int32_t oy, ByteLines& lines) {
  ByteLines::Builder(lines) << "NAME" << recordIndex << " LINES " << ox << ' ' << oy << " 1 0";
}

void AddPoint(std::int32_t x, std::int32_t y, ByteLines& lines) { ByteLines::Builder(lines) << x << ' ' << y; }

std::string LineOf(const ByteLines& lines, std::size_t index) { return std::string(lines[index]); }

// Formats the items into a reused buffer and hands it on whenever it is full.
template <typename Items, typename AppendOne>
void Stream(const Items& items, ByteSink& sink, AppendOne&& appendOne) {
  ByteLines buffer;
  buffer.Reserve(kWritePiece + 4096, kWritePiece / 8);
  for (const auto& item : items) {
    appendOne(item, buffer);
    if (buffer.TextWithLineEnds().size() >= kWritePiece) {
      sink.Write(buffer.TextWithLineEnds());
      buffer.Clear();
    }
  }
  if (!buffer.empty()) sink.Write(buffer.TextWithLineEnds());
}

}  // namespace

void AppendPieceLines(const LinePiece& p, ByteLines& out) {
  AddPieceName(p.recordIndex, p.ox, p.oy, out);
  if (!p.closed) {
    out.Add("OPEN 2 10 255");
    AddPoint(0, 0, out);
    AddPoint(p.a, p.b, out);
    return;
  }
  out.Add("CLOSED 5 5 0");
  AddPoint(0, 0, out);
  AddPoint(p.a, 0, out);
  AddPoint(p.a, -p.b, out);
  AddPoint(0, -p.b, out);
  AddPoint(0, 0, out);
}

void PadsLineItems::Add(const LinePiece& piece) {
  pieces_.push_back(piece);
  lines_ += piece.closed ? 7 : 4;
}

std::string PadsLineItems::operator[](std::size_t line) const {
  for (const LinePiece& piece : pieces_) {  // slow, but only tests and tools ask
    const std::size_t count = piece.closed ? 7 : 4;
    if (line < count) {
      ByteLines lines;
      AppendPieceLines(piece, lines);
      return LineOf(lines, line);
    }
    line -= count;
  }
  return {};
}

void PadsTextItems::Add(const TextItem& item, std::string_view text) {
  TextItem stored = item;
  stored.textBegin = static_cast<std::uint32_t>(texts_.size());
  stored.textLength = static_cast<std::uint32_t>(text.size());
  texts_.append(text);
  items_.push_back(stored);
}

void AppendTextItemLines(const TextItem& t, std::string_view text, ByteLines& out) {
  ByteLines::Builder(out) << t.x << ' ' << t.y << ' ' << t.rotation << " 0 " << t.height << " 10";
  out.Add(text);
}

void PadsTextItems::AppendItemLines(const TextItem& t, ByteLines& out) const { AppendTextItemLines(t, Text(t), out); }

std::string PadsTextItems::operator[](std::size_t line) const {
  ByteLines lines;
  AppendItemLines(items_.at(line / 2), lines);
  return LineOf(lines, line % 2);
}

void WriteLines(const PadsTextItems& items, ByteSink& sink) {
  Stream(items.Items(), sink, [&](const TextItem& item, ByteLines& out) { items.AppendItemLines(item, out); });
}

void WriteLines(const PadsLineItems& items, ByteSink& sink) {
  Stream(items.Pieces(), sink, [](const LinePiece& piece, ByteLines& out) { AppendPieceLines(piece, out); });
}

}  // namespace dwg
