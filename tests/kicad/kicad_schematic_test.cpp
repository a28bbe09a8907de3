// The KiCad schematic of a drawing, read back with a small S-expression
// reader of our own (KiCad itself is checked by hand; see docs/kicad.md): its
// structure, page, coordinates, texts and UUIDs, through dwg2pads.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "kicad/kicad_schematic.h"
#include "support/drawing_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace dwg {
namespace {

using test::DrawingBytes;

// A list or an atom; a quoted string's atom holds its bytes unescaped.
struct Node {
  std::string atom;
  // Tells the empty string "" from the empty list (), as both have an empty atom.
  bool quoted = false;
  std::vector<Node> items;
  bool IsList() const { return atom.empty() && !quoted; }
  // Looks at direct children and gives the first list with that head, or nullptr. Tests that chain
  // calls without a check rely on the list being there.
  const Node* Find(const std::string& head) const {
    for (const Node& item : items) {
      if (item.IsList() && !item.items.empty() && item.items[0].atom == head) return &item;
    }
    return nullptr;
  }
  // The pointers lead into `items`, so the node must outlive them and stay unchanged.
  std::vector<const Node*> All(const std::string& head) const {
    std::vector<const Node*> found;
    for (const Node& item : items) {
      if (item.IsList() && !item.items.empty() && item.items[0].atom == head) found.push_back(&item);
    }
    return found;
  }
};

// A strict recursive reader: malformed input throws, which fails the running test, so a truncated
// or unbalanced schematic cannot pass as a shorter one. It keeps a reference, so the text must
// live as long as the reader.
class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}
  Node Document() {
    Node node = Next();
    Skip();
    if (at_ != text_.size()) throw std::runtime_error("bytes after the document");
    return node;
  }

 private:
  void Skip() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  // Reads one node and leaves `at_` just behind it. A list calls this again for each item until
  // its closing bracket.
  Node Next() {
    Skip();
    if (at_ >= text_.size()) throw std::runtime_error("unexpected end");
    Node node;
    if (text_[at_] == '(') {
      ++at_;
      for (;;) {
        Skip();
        if (at_ >= text_.size()) throw std::runtime_error("unclosed list");
        if (text_[at_] == ')') {
          ++at_;
          return node;
        }
        node.items.push_back(Next());
      }
    }
    // Must come before the bare atom below, which stops at a bracket and would return an empty
    // node without moving on.
    if (text_[at_] == ')') throw std::runtime_error("unopened list");
    if (text_[at_] == '"') {
      node.quoted = true;
      for (++at_;; ++at_) {
        if (at_ >= text_.size()) throw std::runtime_error("unclosed string");
        const char c = text_[at_];
        if (c == '"') break;
        if (c == '\\') {
          // Steps over the backslash, then takes the next byte: n becomes a line feed, a quote or
          // backslash stands for itself. With nothing after the backslash, at() throws.
          const char e = text_.at(++at_);
          node.atom += e == 'n' ? '\n' : e;
          continue;
        }
        // A raw line feed inside quotes is refused too, so the writer has to escape it; a tab may
        // stand as it is.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') throw std::runtime_error("control byte in a string");
        node.atom += c;
      }
      ++at_;
      return node;
    }
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) && text_[at_] != '(' &&
           text_[at_] != ')') {
      node.atom += text_[at_++];
    }
    return node;
  }
  const std::string& text_;
  std::size_t at_ = 0;
};

// Accepts sequences of one to three bytes, which covers Latin-1 letters and the replacement
// character U+FFFD; a four-byte lead is refused. Example: C3 A9 has C3 >> 5 == 6, so one more byte
// must follow, and A9 >> 6 == 2 marks it as a continuation.
bool IsUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : -1;
    // The bytes that follow must lie inside the string: a lone C3 gives 0 + 1 >= 1 and fails. The
    // extra 1 for plain ASCII keeps the test from ever failing there.
    if (more < 0 || i + more >= s.size() + (more == 0 ? 1 : 0)) return false;
    for (int k = 1; k <= more; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    }
    i += 1 + more;
  }
  return true;
}

// Each test runs the real program on a drawing built in `dir` and reads the schematic back; checks
// that hold for any schematic sit in Convert, so each conversion repeats them.
class KicadSchematic : public ::testing::Test {
 protected:
  // Writes d.dwg, converts it with the PADS file thrown away, and returns the parsed schematic.
  // `extra` goes before the source file. Each call overwrites d.dwg and `text`; the drawing stays
  // on disk, so a test can run the program on it again with other options.
  Node Convert(const DrawingBytes& drawing, std::vector<std::string> extra = {}) {
    const std::string source = drawing.WriteTo(dir.Path("d.dwg"));
    std::vector<std::string> args{"-o", "/dev/null", "--kicad", dir.Path("d.kicad_sch")};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(source);
    const auto run = test::RunProgram(DWG2PADS_PATH, args);
    EXPECT_EQ(run.status, 0) << run.output;
    text = test::ReadFileBytes(dir.Path("d.kicad_sch"));
    EXPECT_TRUE(IsUtf8(text));
    Node root = Reader(text).Document();
    EXPECT_EQ(root.items.at(0).atom, "kicad_sch");
    EXPECT_EQ(root.Find("version")->items.at(1).atom, "20211123");
    // Every UUID well formed and used once.
    std::set<std::string> uuids;
    std::size_t count = 0;
    // Version digit 8 and a variant digit from 8 to b.
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    // A lambda cannot name itself, so it gets itself as `self` to walk down the tree.
    const auto collect = [&](const Node& node, auto&& self) -> void {
      if (const Node* id = node.Find("uuid")) {
        EXPECT_TRUE(std::regex_match(id->items.at(1).atom, uuid)) << id->items.at(1).atom;
        uuids.insert(id->items.at(1).atom);
        ++count;
      }
      for (const Node& item : node.items) self(item, self);
    };
    collect(root, collect);
    // The set drops duplicates while the count does not, so one UUID used twice makes them differ.
    EXPECT_EQ(uuids.size(), count);
    return root;
  }
  // The corners as "x,y" in file order, kept as text so that the number format is compared as
  // well.
  static std::vector<std::string> Points(const Node& polyline) {
    std::vector<std::string> points;
    for (const Node* xy : polyline.Find("pts")->All("xy")) points.push_back(xy->items[1].atom + "," + xy->items[2].atom);
    return points;
  }

  test::TempDir dir;
  // The schematic of the last Convert, byte for byte; copy it before converting again.
  std::string text;
};

TEST_F(KicadSchematic, LinesOutlinesAndTextsKeepTheirPlacesAndFileOrder) {
  const Node root = Convert(DrawingBytes().Header(1000, 600).Line(10, 20, 30, -5).Other(7, 0, 0, 0, 0)
                                .Component(100, 200, 40, 20, 1, 1).Text(50, 60, 0x62, "R1|10K"));
  const Node* paper = root.Find("paper");
  ASSERT_TRUE(paper);
  EXPECT_EQ(paper->items.at(1).atom, "User");
  // 1000 x 600 units of 50 mils, and room for KiCad's frame (10 units) and title block (35)
  EXPECT_EQ(paper->items.at(2).atom, "1282.7");
  EXPECT_EQ(paper->items.at(3).atom, "806.45");
  std::vector<std::string> order;
  for (const Node& item : root.items) {
    if (item.IsList() && (item.items[0].atom == "polyline" || item.items[0].atom == "text")) order.push_back(item.items[0].atom);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"polyline", "polyline", "polyline", "polyline", "polyline", "text"}));
  const auto lines = root.All("polyline");
  EXPECT_EQ(Points(*lines[0]), (std::vector<std::string>{"12.7,25.4", "50.8,19.05"}));
  // The outline closed, side by side.
  EXPECT_EQ(Points(*lines[1]), (std::vector<std::string>{"127,254", "177.8,254"}));
  EXPECT_EQ(Points(*lines[4]), (std::vector<std::string>{"127,279.4", "127,254"}));
  const Node* label = root.Find("text");
  EXPECT_EQ(label->items.at(1).atom, "R1\n10K");
  const Node* at = label->Find("at");
  // Read upwards in KiCad, moved right by what KiCad lifts it (0.41 mm a unit of height)
  EXPECT_EQ(at->items.at(1).atom + " " + at->items.at(2).atom + " " + at->items.at(3).atom, "65.14 76.2 90");
  EXPECT_EQ(label->Find("effects")->Find("font")->Find("size")->items.at(1).atom, "5.08");  // TextHeight 4
}

TEST_F(KicadSchematic, TextBytesAreLatin1InUtf8AndControlBytesAsInTheSvg) {
  const Node root = Convert(DrawingBytes().Header(100, 100).Text(1, 1, 0x20, std::string("caf\xE9 \"q\" a\\b\x01z\r\n!"))
                                .Text(1, 9, 0x20, "plain").Text(1, 19, 0x20, "R_{1} ${#}"),
                            {"--report", dir.Path("r.json")});
  // E9 becomes C3 A9, the control byte 01 becomes U+FFFD (EF BF BD), and CR and LF vanish. Quotes
  // and backslashes come back unchanged after the reader has unescaped them.
  EXPECT_EQ(root.Find("text")->items.at(1).atom, "caf\xC3\xA9 \"q\" a\\b\xEF\xBF\xBDz!");
  // The report says what the KiCad file shows otherwise, beyond the PADS file's losses.
  const auto report = nlohmann::json::parse(test::ReadFileBytes(dir.Path("r.json")));
  // The control byte, and KiCad's own markup (subscript, a text variable), which it has no escape for.
  EXPECT_EQ(report["kicad"], (nlohmann::json{{"texts_changed", 2}, {"page_limited", false}}));
  // The same drawing without --kicad: the report must then leave out the whole "kicad" entry.
  const auto without = test::RunProgram(DWG2PADS_PATH, {"-o", "/dev/null", "--report", "-", dir.Path("d.dwg")});
  EXPECT_FALSE(nlohmann::json::parse(without.output).contains("kicad"));
  // The reader build's texts are its own: printable bytes only.
  const Node reader = Convert(DrawingBytes().Header(100, 100).Text(1, 1, 0x20, std::string("a\x01" "b", 3)), {"--build", "quillon"});
  // The control byte is already a question mark when it reaches the schematic, so no U+FFFD
  // appears. The literal above is split because "\x01b" would be read as one hex escape.
  EXPECT_EQ(reader.Find("text")->items.at(1).atom, "a?b");
}

TEST_F(KicadSchematic, PagesStayWithinWhatKicadTakes) {
  struct Row {
    int x, y;
    std::int16_t reach;  ///< of a line from (-30000, -30000)
    const char* width;
    const char* height;
    const char* end;
  };
  // A page holds the sheet with room for KiCad's frame and title block (10 and 35 units);
  // a line's start left of and above the page's corner cannot be on it, nor its end past
  // the largest page.
  for (const Row& row : {Row{65535, 10, 30000, "3048", "57.15", "0,0"}, Row{0, 0, 30000, "25.4", "44.45", "0,0"},
                         Row{2000, 50, 30000, "2552.7", "107.95", "0,0"},
                         Row{2000, 50, 32767, "3048", "3048", "3514.09,3514.09"}}) {
    const Node root = Convert(DrawingBytes().Header(row.x, row.y).Line(-30000, -30000, row.reach, row.reach));
    const Node* paper = root.Find("paper");
    EXPECT_EQ(paper->items.at(2).atom, row.width) << row.x;
    EXPECT_EQ(paper->items.at(3).atom, row.height) << row.y;
    EXPECT_EQ(Points(*root.Find("polyline")), (std::vector<std::string>{"-38100,-38100", row.end}));
    const auto report = test::RunProgram(DWG2PADS_PATH, {"-o", "/dev/null", "--kicad", "/dev/null", "--report", "-",
                                                         dir.Path("d.dwg")});
    EXPECT_EQ(nlohmann::json::parse(report.output)["kicad"]["page_limited"], row.x != 2000) << row.x;
  }
}

// Items past the sheet's edge are on the page too, as far as a KiCad page
// reaches: a line's end, an outline's corner, a text's lines as KiCad sets
// them (1.61 of the size apart; 1.4 of the size a character, past KiCad's
// widest, 'm' at 1.29; upwards when rotated).
TEST_F(KicadSchematic, ThePageHoldsEveryItemPastTheSheet) {
  struct Row {
    DrawingBytes drawing;
    const char* width;
    const char* height;
  };
  const Row rows[] = {
      {DrawingBytes().Header(100, 100).Line(50, 50, 150, 10), "266.7", "171.45"},          // (200 + 10) x (100 + 35)
      {DrawingBytes().Header(100, 100).Component(90, 90, 30, 40, 1, 1), "165.1", "209.55"},  // 130 x 165
      {DrawingBytes().Header(100, 100).Text(90, 95, 0x60, "mmmmm|W"), "162.56", "181.61"},  // size 4: 5 x 5.6 along, 2 x 6.44 down
      {DrawingBytes().Header(100, 100).Text(95, 95, 0x62, "ABCDE|F"), "149.86", "171.45"},  // upwards: 13 right of 95
      {DrawingBytes().Header(100, 100).Line(2000, 3000, 500, 0), "3048", "3048"},           // no page is larger
  };
  for (const Row& row : rows) {
    const Node root = Convert(row.drawing);
    const Node* paper = root.Find("paper");
    EXPECT_EQ(paper->items.at(2).atom + " x " + paper->items.at(3).atom, std::string(row.width) + " x " + row.height);
  }
}

// KiCad 6 draws a text item's capitals 0.323 of its size above the item's
// point (its own SVG plot, at sizes 1.27 to 10.16 mm), across the reading:
// the point is moved that far the other way, so that the capitals start at
// the drawing's point as in the picture. Measured by hand with
// tests/kicad/plot_in_kicad.sh.
TEST_F(KicadSchematic, TextsAreMovedByWhatKicadLiftsThem) {
  const Node root = Convert(DrawingBytes().Header(500, 500).Text(100, 200, 0x00, "A").Text(100, 200, 0x20, "B")
                                .Text(100, 200, 0xC0, "C").Text(100, 200, 0xE0, "E").Text(100, 200, 0xA2, "D"));
  std::vector<std::string> places;
  for (const Node* text : root.All("text")) {
    const Node* at = text->Find("at");
    places.push_back(text->items.at(1).atom + " " + at->items.at(1).atom + " " + at->items.at(2).atom + " " +
                     at->items.at(3).atom + " " + text->Find("effects")->Find("font")->Find("size")->items.at(1).atom);
  }
  EXPECT_EQ(places, (std::vector<std::string>{"A 127 254.41 0 1.27", "B 127 254.82 0 2.54", "C 127 254.41 0 1.27",
                                              "E 127 257.28 0 10.16", "D 129.46 254 90 7.62"}));
}

// UUIDs must come from the drawing and not from chance or the clock, or repeated conversions would
// differ.
TEST_F(KicadSchematic, TheSameDrawingGivesTheSameFileAndAnotherOtherUuids) {
  const DrawingBytes drawing = DrawingBytes().Header(100, 100).Line(1, 1, 5, 5).Text(2, 2, 0x20, "A");
  Convert(drawing);
  const std::string first = text;
  Convert(drawing);
  EXPECT_EQ(text, first);
  // One step in the line's DeltaY is the sole difference. No UUID may return, so an item that did
  // not change may not keep its old one either.
  Convert(DrawingBytes().Header(100, 100).Line(1, 1, 5, 6).Text(2, 2, 0x20, "A"));
  const std::regex uuid("uuid ([0-9a-f-]{36})");
  std::set<std::string> before;
  for (std::sregex_iterator it(first.begin(), first.end(), uuid), end; it != end; ++it) before.insert((*it)[1]);
  for (std::sregex_iterator it(text.begin(), text.end(), uuid), end; it != end; ++it) {
    EXPECT_EQ(before.count((*it)[1]), 0u) << (*it)[1];
  }
}

// With two jobs at once, each drawing still gets its own pair of files, named after it.
TEST_F(KicadSchematic, ABatchWritesOneSchematicPerDrawing) {
  DrawingBytes().Header(10, 10).Line(1, 1, 1, 1).WriteTo(dir.Path("a.dwg"));
  DrawingBytes().Header(10, 10).Text(1, 1, 0x20, "T").WriteTo(dir.Path("b.dwg"));
  const auto run = test::RunProgram(DWG2PADS_PATH, {"-d", dir.Path("out"), "--write", "pads,kicad", "-j", "2",
                                                   dir.Path("a.dwg"), dir.Path("b.dwg")});
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* name : {"a", "b"}) {
    const std::string schematic = test::ReadFileBytes(dir.Path("out/") + name + ".kicad_sch");
    // Parsing the whole document also shows that the file was written to its end.
    EXPECT_EQ(Reader(schematic).Document().items.at(0).atom, "kicad_sch");
    EXPECT_TRUE(std::filesystem::exists(dir.Path("out/") + name + ".txt"));
  }
  // Two outputs named alike stop the run before anything is written.
  const auto clash = test::RunProgram(DWG2PADS_PATH, {"-o", dir.Path("x"), "--kicad", dir.Path("x"), dir.Path("a.dwg")});
  EXPECT_EQ(clash.status, 2) << clash.output;
}

// Multiples of 1.27 without rounding noise, exponent or trailing zeros: 10 gives 12.7 and not
// 12.70, and the largest 16-bit value keeps both decimals.
TEST(KicadText, MillimetresAreExact) {
  EXPECT_EQ(KicadMillimetres(0), "0");
  EXPECT_EQ(KicadMillimetres(1), "1.27");
  EXPECT_EQ(KicadMillimetres(-3), "-3.81");
  EXPECT_EQ(KicadMillimetres(10), "12.7");
  EXPECT_EQ(KicadMillimetres(65535), "83229.45");
}

}  // namespace
}  // namespace dwg
