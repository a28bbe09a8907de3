/*
 * Checks the PADS text that decoded elements turn into, with the expected numbers written out.
 * Small helpers build records, put them on a sheet of known height and split the written file back
 * into its text and line sections, so the tests see what WritePadsFile puts out and not the stored
 * elements. The sheet's height matters throughout, because PADS counts y upwards from the bottom
 * edge and the drawing counts it downwards.
 */
#include <gtest/gtest.h>

#include "pads/pads_file_writer.h"
#include "pads/pads_mapping.h"

namespace dwg {
namespace {

// An empty line still gets its separator, so an empty text at the end shows as a trailing " / ".
template <typename Lines>
std::string Joined(const Lines& lines) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += std::string(i ? " / " : "") + std::string(lines[i]);
  return joined;
}

// Sets the position and extent; the record's other fields keep their defaults.
LineRecord Line(std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy) {
  LineRecord r;
  r.X = x, r.Y = y, r.DeltaX = dx, r.DeltaY = dy;
  return r;
}

ComponentRecord Component(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  ComponentRecord r;
  r.X = x, r.Y = y, r.Width = w, r.Height = h;
  return r;
}

TextRecord Text(std::int32_t x, std::int32_t y, std::int32_t height, std::int32_t rotation, std::string text) {
  TextRecord r;
  r.X = x, r.Y = y, r.TextHeight = height, r.TextRotation = rotation, r.Text = std::move(text);
  return r;
}

// The lines of the PADS file of `elements`: those under *TEXT* and those
// under *LINES*, each without its line end.
struct PadsLines {
  // Lines, not items: a text takes two, an open piece four and a closed one seven.
  std::vector<std::string> textItems, lineItems;
};

// Lines before *TEXT* are skipped, as no section is open yet. A text that reads exactly like a
// keyword would be taken for one, so tests must not use such texts.
PadsLines LinesOf(const DecodedElements& elements) {
  StringSink sink;
  WritePadsFile(elements, sink);
  PadsLines lines;
  std::vector<std::string>* section = nullptr;
  std::string_view rest = sink.text;
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    const std::string line(rest.substr(0, end));
    // *END* has no line end after it; the rest is then the last line, and removing all of it ends
    // the loop.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    if (line == "*TEXT*") section = &lines.textItems;
    else if (line == "*LINES*") section = &lines.lineItems;
    else if (line == "*END*") section = nullptr;
    else if (section) section->push_back(line);
  }
  return lines;
}

// A store of elements on a sheet `height` high.
DecodedElements OnSheet(std::int32_t height) {
  DecodedElements elements;
  elements.SetSheet({.x = 100, .y = height});
  return elements;
}

TEST(PadsItems, OnASheetTenHigh) {
  DecodedElements items = OnSheet(10);
  items.AddLine(Line(2, 3, 4, -1), 3);
  // A unit is 50 PADS units and y is turned over: x = 2 * 50 = 100, y = (10 - 3) * 50 = 350. The
  // end is relative to the start, with DeltaY -1 giving +50.
  EXPECT_EQ(Joined(LinesOf(items).lineItems), "NAME3 LINES 100 350 1 0 / OPEN 2 10 255 / 0 0 / 200 50");

  items = OnSheet(10);
  items.AddComponent(Component(1, 2, 4, 2), 0);
  // The corners are relative to the upper left one at (50, 400). Height 2 goes down to -100, and
  // the fifth point repeats the first to close the outline.
  EXPECT_EQ(Joined(LinesOf(items).lineItems),
            "NAME0 LINES 50 400 1 0 / CLOSED 5 5 0 / 0 0 / 200 0 / 200 -100 / 0 -100 / 0 0");

  items = OnSheet(10);
  items.AddText(Text(2, 3, 2, 0, "VCC"), 0);
  items.AddText(Text(0, 10, 1, 90, ""), 1);
  const PadsLines lines = LinesOf(items);
  ASSERT_EQ(lines.textItems.size(), 4u);
  // A text's y lies one text height lower than its record's: (10 - 3) * 50 - 2 * 50 = 250. The
  // second one, at the bottom edge, gives 0 - 50 = -50, with its rotation of 90 in the third
  // field.
  EXPECT_EQ(Joined(lines.textItems), "100 250 0 0 100 10 / VCC / 0 -50 90 0 50 10 / ");
  // An empty text keeps its line, or the next item would be read as its text.
  EXPECT_EQ(lines.textItems[3], "");
}

TEST(PadsItems, EdgesOfTheSheetAndOfTheRanges) {
  struct Row {
    const char* name;
    LineRecord line;
    std::string expected;
  };
  // On a sheet 10 high, y = 12 gives (10 - 12) * 50 = -100, without clamping. In the last row y =
  // (10 + 32768) * 50 = 1638900, far beyond 16 bits, so the arithmetic needs a wider type.
  const Row rows[] = {
      {"below the sheet's bottom edge", Line(0, 12, 0, 0), "NAME1 LINES 0 -100 1 0 / OPEN 2 10 255 / 0 0 / 0 0"},
      {"negative DeltaY goes up", Line(0, 5, 0, -3), "NAME1 LINES 0 250 1 0 / OPEN 2 10 255 / 0 0 / 0 150"},
      {"positive DeltaY goes down", Line(0, 5, 0, 3), "NAME1 LINES 0 250 1 0 / OPEN 2 10 255 / 0 0 / 0 -150"},
      {"16-bit extremes stay exact", Line(-32768, -32768, -32768, 32767),
       "NAME1 LINES -1638400 1638900 1 0 / OPEN 2 10 255 / 0 0 / -1638400 -1638350"},
  };
  for (const Row& row : rows) {
    DecodedElements items = OnSheet(10);
    items.AddLine(row.line, 1);
    EXPECT_EQ(Joined(LinesOf(items).lineItems), row.expected) << row.name;
  }
  DecodedElements items = OnSheet(10);
  items.AddComponent(Component(7, 7, 0, 0), 9);
  // A component without size still gets all five points, so the count in "CLOSED 5" stays true.
  EXPECT_EQ(Joined(LinesOf(items).lineItems), "NAME9 LINES 350 150 1 0 / CLOSED 5 5 0 / 0 0 / 0 0 / 0 0 / 0 0 / 0 0");
}

TEST(PadsItems, CrAndLfInATextBecomeQuestionMarksOtherBytesStay) {
  DecodedElements items = OnSheet(10);
  items.AddText(Text(0, 0, 1, 0, "A\r\nB\nC\rD\t\xE9"), 0);
  const PadsLines lines = LinesOf(items);
  // Still two lines: a CR or LF let through would end the text early and shift what follows.
  ASSERT_EQ(lines.textItems.size(), 2u);
  // Byte for byte, so CR LF gives two question marks and the text keeps its length.
  EXPECT_EQ(lines.textItems[1], "A??B?C?D\t\xE9");
}

// One collector serves several scans; ScanStarted has to drop the elements of the scan before.
TEST(PadsItemBuilder, ListensToTheScanAndStartsAfreshEachTime) {
  ElementCollector builder;
  builder.ScanStarted("a");
  builder.SheetDecoded({.x = 100, .y = 10});
  builder.LineDecoded(Line(2, 3, 4, -1), 3);
  builder.TextDecoded(Text(2, 3, 2, 0, "VCC"), 4);
  EXPECT_EQ(LinesOf(builder.Elements()).lineItems[0], "NAME3 LINES 100 350 1 0");
  EXPECT_EQ(LinesOf(builder.Elements()).textItems[0], "100 250 0 0 100 10");

  builder.ScanStarted("b");
  builder.SheetDecoded({.x = 100, .y = 20});
  EXPECT_TRUE(LinesOf(builder.Elements()).lineItems.empty());
  EXPECT_TRUE(LinesOf(builder.Elements()).textItems.empty());
  builder.ComponentDecoded(Component(1, 2, 4, 2), 0);
  // Uses the second sheet's height: (20 - 2) * 50 = 900, where the first sheet would have given
  // 400.
  EXPECT_EQ(LinesOf(builder.Elements()).lineItems[0], "NAME0 LINES 50 900 1 0");
}

TEST(PadsFile, EmptyListsGiveTheFiftyThreeByteFrame) {
  StringSink sink;
  WritePadsFile(DecodedElements{}, sink);
  // The four lines with their ends take 24, 7, 8 and 9 bytes, and *END* adds 5: 53.
  EXPECT_EQ(sink.text, "*PADS-POWERLOGIC-V4.0*\r\n*SCH*\r\n*TEXT*\r\n*LINES*\r\n*END*");
  EXPECT_EQ(sink.text.size(), 53u);
}

TEST(PadsFile, TextItemsThenLineItemsEndWithoutALineEnd) {
  DecodedElements items = OnSheet(10);
  // The line is added before the text, yet the file lists texts first: sections set the order, not
  // the order of adding.
  items.AddLine(Line(2, 3, 4, -1), 1);
  items.AddText(Text(2, 3, 2, 0, "VCC"), 2);
  StringSink sink;
  WritePadsFile(items, sink);
  EXPECT_EQ(sink.text,
            "*PADS-POWERLOGIC-V4.0*\r\n*SCH*\r\n*TEXT*\r\n"
            "100 250 0 0 100 10\r\nVCC\r\n"
            "*LINES*\r\n"
            "NAME1 LINES 100 350 1 0\r\nOPEN 2 10 255\r\n0 0\r\n200 50\r\n"
            "*END*");
}

}  // namespace
}  // namespace dwg
