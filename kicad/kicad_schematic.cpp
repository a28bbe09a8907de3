#include "kicad/kicad_schematic.h"

#include "scanner/text_policy.h"
#include "scanner/utf8.h"

#include <algorithm>
#include <cstdio>

namespace dwg {
namespace {

constexpr std::int64_t kMinPageHundredths = 2540;    // 25.4 mm
constexpr std::int64_t kMaxPageHundredths = 304800;  // 3048 mm
constexpr std::int64_t kHundredthsPerUnit = 127;
// KiCad 6 draws a text item's capitals from 0.323 of its size above its
// point, across the reading direction (measured on KiCad 6.0.11's own SVG
// plot: the same share at every size). The file puts the point that far the
// other way, so that the capitals start at the drawing's point, as the
// picture and the PADS file have them. 0.41 mm a unit of height is 0.3228
// of the size.
constexpr std::int64_t kTextRaiseHundredthsPerUnit = 41;
// Room on the page past the last item: KiCad's default frame is 10 mm wide,
// and its title block fills the 42 mm above the page's foot at the right.
constexpr std::int64_t kRightRoomUnits = 10;   // 12.7 mm
constexpr std::int64_t kBottomRoomUnits = 35;  // 44.45 mm
// A text's lines in KiCad 6's stroke font are 1.61 of the size apart, and
// its widest characters ('m', 'W', '@', 'æ') 1.29 of the size with their
// pen: taken at 1.4, so that the page holds every text.
constexpr std::int64_t kLinePitchPercent = 161;
constexpr std::int64_t kWidestCharacterPercent = 140;
constexpr std::uint64_t kRootPart = 7;  // items use 0-3 (lines, an outline's sides) and 4 (texts)

// KiCad 6 draws these as overbar, superscript, subscript or a text variable,
// and has no escape for them: such a text shows otherwise than its bytes.
bool HasKicadMarkup(std::string_view text) {
  // Only the opening pair is looked for, so a mark that is never closed counts too.
  for (const std::string_view mark : {"~{", "^{", "_{", "${"}) {
    if (text.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

// How far right and down a drawing's items reach, in drawing units: the
// sheet, every line's and outline's corners, every text's lines as KiCad
// sets them. Items left of or above the page's corner cannot be on it.
struct Reach {
  std::int64_t x = 0, y = 0;
  void Take(std::int64_t px, std::int64_t py) { x = std::max(x, px), y = std::max(y, py); }
};

Reach ReachOf(const DecodedElements& items) {
  Reach reach;
  reach.Take(items.Sheet().x, items.Sheet().y);
  for (const DecodedElement& item : items.Elements()) {
    reach.Take(item.x, item.y);
    if (item.kind != ElementKind::Text) {
      reach.Take(item.x + std::int64_t{item.a}, item.y + std::int64_t{item.b});
      continue;
    }
    std::int64_t lines = 1, longest = 0, line = 0;
    for (const char c : items.Text(item)) {
      if (HowTextByteShows(static_cast<unsigned char>(c)) == TextByteShown::LineBreak) ++lines, line = 0;
      else longest = std::max(longest, ++line);
    }
    const std::int64_t size = std::max<std::int32_t>(item.a, 1);
    const std::int64_t across = (lines * kLinePitchPercent * size + 99) / 100;
    const std::int64_t along = (longest * kWidestCharacterPercent * size + 99) / 100;
    if (item.b == 90) reach.Take(item.x + across, item.y);  // reads upwards from its point
    else reach.Take(item.x + along, item.y + across);
  }
  return reach;
}

// Hundredths of a millimetre as "12.7": exact, no trailing zeros.
std::string Hundredths(std::int64_t value) {
  std::string text = value < 0 ? "-" : "";
  // The sign is written apart because -50 / 100 would lose it: -50 becomes "-0.5". Negating as
  // unsigned keeps the smallest 64-bit value from overflowing.
  const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  text += std::to_string(magnitude / 100);
  const unsigned fraction = static_cast<unsigned>(magnitude % 100);
  if (fraction != 0) {
    text += '.';
    // The tens digit is written even when it is 0: 1205 gives "12.05", while 1270 gives "12.7" and
    // 1200 gives "12".
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
  }
  return text;
}

// Each step can be undone (odd multipliers, xor with a shifted self), so for one state different
// values give different results.
std::uint64_t Mix(std::uint64_t state, std::uint64_t value) {
  std::uint64_t z = state + 0x9E3779B97F4A7C15ull * (value + 1);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Two independent 64-bit mixes (splitmix64 steps over FNV-like chaining) of
// every value of the drawing, in file order: not for secrecy, only so that
// different drawings get different UUIDs and the same drawing the same ones.
class Digest {
 public:
  explicit Digest(const DecodedElements& elements) {
    Add(elements.Sheet().x);
    Add(elements.Sheet().y);
    for (const DecodedElement& e : elements.Elements()) {
      // The numbers are spelled out so that the digest does not hang on the order of the enum.
      // They match the ones KicadItems mixes in, as does the order of the values; changing either
      // changes every UUID.
      const std::int64_t kind = e.kind == ElementKind::Line ? 1 : e.kind == ElementKind::Component ? 2 : 3;
      for (const std::int64_t v : {kind, std::int64_t{e.recordIndex}, std::int64_t{e.x}, std::int64_t{e.y},
                                   std::int64_t{e.a}, std::int64_t{e.b}})
        Add(v);
      if (e.kind == ElementKind::Text) Add(elements.Text(e));
    }
  }
  std::uint64_t High() const { return high_; }
  std::uint64_t Low() const { return low_; }

 private:
  static std::uint64_t Step(std::uint64_t state, std::uint64_t value) {
    std::uint64_t z = state ^ (value + 0x9E3779B97F4A7C15ull + (state << 6) + (state >> 2));
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  void Add(std::int64_t value) {
    high_ = Step(high_, static_cast<std::uint64_t>(value));
    low_ = Step(low_ ^ 0x5DEECE66Dull, static_cast<std::uint64_t>(value) * 31 + 7);
  }
  // An empty text adds just its length, 0; a longer one adds its bytes in groups of eight, the
  // first byte highest.
  void Add(std::string_view bytes) {
    Add(static_cast<std::int64_t>(bytes.size()));
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      word = (word << 8) | static_cast<unsigned char>(bytes[i]);
      if (i % 8 == 7 || i + 1 == bytes.size()) Add(static_cast<std::int64_t>(word)), word = 0;
    }
  }

  std::uint64_t high_ = 0, low_ = 0;
};

class SchematicWriter {
 public:
  // The writer keeps references to the elements and the sink, so both must outlive it.
  SchematicWriter(const DecodedElements& items, ByteSink& sink) : items_(items), digest_(items), sink_(sink) {}

  void Write() {
    out_ += "(kicad_sch (version 20211123) (generator dwg2pads)\n\n";
    out_ += "  (uuid " + Uuid(0, kRootPart) + ")\n\n";  // a part no item has
    const Reach reach = ReachOf(items_);
    out_ += "  (paper \"User\" " + Hundredths(PageSide(reach.x + kRightRoomUnits)) + " " +
            Hundredths(PageSide(reach.y + kBottomRoomUnits)) + ")\n\n";
    out_ += "  (lib_symbols)\n\n";
    for (const DecodedElement& item : items_.Elements()) {
      switch (item.kind) {
        case ElementKind::Line:
          Line(item, 0, item.x, item.y, item.x + std::int64_t{item.a}, item.y + std::int64_t{item.b});
          break;
        case ElementKind::Component: {
          const std::int64_t l = item.x, t = item.y, r = l + item.a, b = t + item.b;
          Line(item, 0, l, t, r, t);
          Line(item, 1, r, t, r, b);
          Line(item, 2, r, b, l, b);
          Line(item, 3, l, b, l, t);
          break;
        }
        case ElementKind::Text: Text(item); break;
      }
      if (out_.size() > (1u << 16)) Flush();
    }
    out_ += "  (sheet_instances\n    (path \"/\" (page \"1\"))\n  )\n)\n";
    Flush();
  }

 private:
  static std::int64_t PageSide(std::int64_t units) {
    return std::clamp<std::int64_t>(units * kHundredthsPerUnit, kMinPageHundredths, kMaxPageHundredths);
  }

  // Version 8 (made by this program's own rule) in the RFC 9562 layout.
  std::string Uuid(std::uint64_t record, std::uint64_t part) const {
    // The part has three bits, so it must stay below 8 or it would run into the record: record 5,
    // part 2 gives 42. The root's key is 7, while record 0 uses 0 to 4.
    const std::uint64_t key = (record << 3) | part;
    std::uint64_t high = Mix(digest_.High(), key);
    std::uint64_t low = Mix(digest_.Low() ^ high, key * 0x100000001B3ull);
    // These two masks set the version and variant bits, so the third group starts with 8 and the
    // fourth with 8, 9, a or b.
    high = (high & ~0xF000ull) | 0x8000ull;
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    // The text takes 36 characters and the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
  }

  void Line(const DecodedElement& item, unsigned side, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
    out_ += "  (polyline (pts (xy " + KicadMillimetres(x0) + " " + KicadMillimetres(y0) + ") (xy " +
            KicadMillimetres(x1) + " " + KicadMillimetres(y1) + "))\n";
    out_ += "    (stroke (width 0) (type solid) (color 0 0 0 0))\n";
    // Going through 32 bits unsigned keeps a negative index from being sign-extended, so the shift
    // in Uuid loses no bits.
    out_ += "    (uuid " + Uuid(static_cast<std::uint32_t>(item.recordIndex), side) + ")\n  )\n";
  }

  void Text(const DecodedElement& item) {
    const std::int32_t height = std::max<std::int32_t>(item.a, 1);
    const std::string size = KicadMillimetres(height);
    const std::int64_t raise = kTextRaiseHundredthsPerUnit * height;
    const bool upwards = item.b == 90;
    out_ += "  (text " + KicadString(items_.Text(item)) + " (at " +
            Hundredths(item.x * kHundredthsPerUnit + (upwards ? raise : 0)) + " " +
            Hundredths(item.y * kHundredthsPerUnit + (upwards ? 0 : raise)) + " " + std::to_string(item.b) + ")\n";
    out_ += "    (effects (font (size " + size + " " + size + ")) (justify left top))\n";
    out_ += "    (uuid " + Uuid(static_cast<std::uint32_t>(item.recordIndex), 4) + ")\n  )\n";
  }

  void Flush() {
    sink_.Write(out_);
    out_.clear();
  }

  const DecodedElements& items_;
  const Digest digest_;
  ByteSink& sink_;
  std::string out_;
};

}  // namespace

std::string KicadMillimetres(std::int64_t units) { return Hundredths(units * kHundredthsPerUnit); }

// Escapes are needed only for bytes shown as themselves: a bare quote would end the string early,
// and a bare backslash would start an escape. Other bytes serve as their own code points, so 0xE9
// becomes the two bytes C3 A9.
std::string KicadString(std::string_view bytes) {
  std::string out = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    switch (HowTextByteShows(byte)) {
      case TextByteShown::LineBreak: out += "\\n"; break;  // a new line, as in the picture
      case TextByteShown::Nothing: break;
      case TextByteShown::Box: AppendUtf8(out, 0xFFFD); break;
      case TextByteShown::Itself:
        if (byte == '\\') out += "\\\\";
        else if (byte == '"') out += "\\\"";
        else AppendUtf8(out, byte);
    }
  }
  return out + "\"";
}

void WriteKicadSchematic(const DecodedElements& items, ByteSink& sink) { SchematicWriter(items, sink).Write(); }

KicadFileLosses KicadLossesOf(const DecodedElements& items) {
  KicadFileLosses losses;
  for (const DecodedElement& item : items.Elements()) {
    if (item.kind != ElementKind::Text) continue;
    const std::string_view text = items.Text(item);
    losses.textsChanged += HasKicadMarkup(text) || std::any_of(text.begin(), text.end(), [](char c) {
      const TextByteShown shown = HowTextByteShows(static_cast<unsigned char>(c));
      return shown == TextByteShown::Box || shown == TextByteShown::Nothing;
    });
  }
  const auto limited = [](std::int32_t side) {
    const std::int64_t hundredths = std::int64_t{side} * kHundredthsPerUnit;
    return hundredths < kMinPageHundredths || hundredths > kMaxPageHundredths;
  };
  losses.pageLimited = limited(items.Sheet().x) || limited(items.Sheet().y);
  return losses;
}

}  // namespace dwg
