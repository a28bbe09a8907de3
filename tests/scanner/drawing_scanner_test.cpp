/*
 * Drives the scan end to end: built drawings go in as files, and the tests compare the log lines
 * and the listener calls that come out. The fixture holds one log and one recording listener for a
 * whole test; a scan starts the log afresh, while the recorded events pile up until a test clears
 * them. Besides well-formed records, the tests cover files that end early, names that can't be
 * opened and a file that shrinks during the scan. The last part scans from memory and checks that
 * a log which only counts gives the same line numbers as one that formats.
 */
#include "scanner/drawing_scanner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "scanner/failure.h"
#include "support/drawing_bytes.h"
#include "support/sample_drawings.h"
#include "support/temp_dir.h"

namespace dwg {
namespace {

using test::DrawingBytes;

// Notes every hand-over as one line of text, in order.
class RecordingListener : public ScanListener {
 public:
  void ScanStarted(const std::string& name) override { events.push_back("start " + name); }
  void SheetDecoded(const SheetSize& s) override {
    events.push_back("sheet " + std::to_string(s.x) + "x" + std::to_string(s.y));
  }
  void LineDecoded(const LineRecord& r, std::int32_t i) override {
    events.push_back("line#" + std::to_string(i) + " " + std::to_string(r.X));
  }
  // The number is the size in bytes of the blocks after the first, so a component with a single
  // block shows 0.
  void ComponentDecoded(const ComponentRecord& r, std::int32_t i) override {
    events.push_back("component#" + std::to_string(i) + " extra " + std::to_string(r.ExtraBlocks.size()));
    // Keeps a copy so that a test can look at the bytes after the scan has ended.
    components.push_back(r);
  }
  void TextDecoded(const TextRecord& r, std::int32_t i) override {
    events.push_back("text#" + std::to_string(i) + " " + r.Text);
  }
  // Not emptied between scans: a test that scans more than once looks at back() or clears the list
  // first.
  std::vector<std::string> events;
  std::vector<ComponentRecord> components;
};

class ScanTest : public ::testing::Test {
 protected:
  // Scans `bytes` in the given build; the log's lines after the 80 header lines.
  std::vector<std::string> ScanRecords(const std::string& bytes,
                                       TextAssembly assembly = TextAssembly::RawBytes) {
    // The same path is used for each scan, so a later drawing replaces the earlier one in the
    // folder.
    const std::string path = dir.Path("drawing.dwg");
    test::WriteFileBytes(path, bytes);
    EXPECT_TRUE(ScanDrawingFile(path, assembly, log, listener));
    const auto all = log.ToVector();
    // The header dump is 80 lines even for an empty file, so begin() + 80 is in range after a
    // successful scan.
    return std::vector<std::string>(all.begin() + 80, all.end());
  }
  test::TempDir dir;
  RecordLog log;
  RecordingListener listener;
};

// End points in the log are start plus delta: the first record runs from 1,2 by 3,4 to 4,6. The
// text's attribute byte 0x46 has 2 in its top three bits, giving height 3, and bits 1 and 2 set,
// giving rotation 90.
TEST_F(ScanTest, LogsHeaderThenEveryRecordAndHandsRecordsOnWithTheirIndex) {
  const auto records = ScanRecords(DrawingBytes()
                                       .Header(800, 600)
                                       .Other(7, 1, 2, 3, 4)
                                       .Line(10, 20, 30, -5)
                                       .Component(1, 2, 3, 4, 5, 1)
                                       .Text(6, 7, 0x46, "VCC")
                                       .Bytes());
  // Seven lines for four records: two each for the first three and one for the text. The
  // component's second line is empty because it has no extra blocks, but it is still written, and
  // the line numbers depend on that.
  EXPECT_EQ(records, (std::vector<std::string>{
                         "ID: 7 from 1,2 to 4,6",
                         "ID2: 22 ID11: 11 ID12: 12 ID13: 13 ID14: 14 ID15: 15",
                         "Line style 1 from 10,20 to 40,15",
                         "ID2: 21 ID12: 12 ID13: 13 ID14: 14 ID15: 15",
                         "Component number 5 at 1, 2 size 3 by 4 with 1 lines",
                         "",
                         "Text mode 0 height 3 rotation 90 at 6,7 = VCC",
                     }));
  EXPECT_EQ(log[7], "  7:     32        20");  // 800 = 0x0320
  // The listener doesn't override a hand-over for the record of kind 7, so it leaves no event
  // here, yet it uses up index 0 and the line comes as #1.
  EXPECT_EQ(listener.events,
            (std::vector<std::string>{"start " + dir.Path("drawing.dwg"), "sheet 800x600", "line#1 10",
                                      "component#2 extra 0", "text#3 VCC"}));
}

// A wrong length for one record would make the scan read the next from the wrong place, so the
// last line arriving whole at 5,5 proves the lengths of the four records before it.
TEST_F(ScanTest, RecordLengthsFollowKindAndBlockCount) {
  std::vector<std::uint8_t> extra(32);
  for (std::size_t i = 0; i < extra.size(); ++i) extra[i] = static_cast<std::uint8_t>(i);
  const auto records = ScanRecords(DrawingBytes()
                                       .Header(10, 10)
                                       .Line(1, 1, 1, 1, 0, /*byte1=*/9)  // still one block
                                       .Component(0, 0, 0, 0, 1, 0)       // 0 means one block
                                       .Component(0, 0, 0, 0, 2, 3, extra)
                                       .Raw(std::string("\x03\x00", 2) + std::string(30, '\0'))  // text, count 0: two blocks
                                       .Line(5, 5, 0, 0)
                                       .Bytes());
  // Two lines each for the line, the two components and the last line, and one for the text: 9.
  // Index 6 is therefore the text and index 7 the last line.
  ASSERT_EQ(records.size(), 9u);
  EXPECT_EQ(records[6], "Text mode 0 height 1 rotation 0 at 0,0 = ");
  EXPECT_EQ(records[7], "Line style 1 from 5,5 to 5,5");
  // The 32 extra bytes come out as hex without leading zeros, with a space after each, the last
  // included.
  EXPECT_EQ(records[5],
            "0 1 2 3 4 5 6 7 8 9 A B C D E F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F ");
  EXPECT_EQ(listener.events.back(), "line#4 5");
}

TEST_F(ScanTest, TextRecordsAssembleChunksPerBuild) {
  DrawingBytes drawing;
  drawing.Header(10, 10).Text(0, 0, 0, "tab\there \xE9");
  std::string longText;
  // Neighbouring characters differ, so a chunk that is lost or out of order shows up in the
  // comparison.
  for (int i = 0; i < 300; ++i) longText.push_back(static_cast<char>('a' + i % 26));
  drawing.Text(0, 0, 0, longText);  // 19 chunks, BlockCount 20

  const auto reader = ScanRecords(drawing.Bytes(), TextAssembly::PrintableLimited);
  // The tab and \xE9 both count as unprintable and become one '?' each, so the length stays the
  // same.
  EXPECT_EQ(reader[0], "Text mode 0 height 1 rotation 0 at 0,0 = tab?here ?");
  // Exactly the first 255 of the 300 characters are kept; the record is still read to its end.
  EXPECT_EQ(reader[1], "Text mode 0 height 1 rotation 0 at 0,0 = " + longText.substr(0, 255));

  const auto converter = ScanRecords(drawing.Bytes(), TextAssembly::RawBytes);
  EXPECT_EQ(converter[0], "Text mode 0 height 1 rotation 0 at 0,0 = tab\there \xE9");
  EXPECT_EQ(converter[1], "Text mode 0 height 1 rotation 0 at 0,0 = " + longText);
}

// Reading past the end gives zeros within a block that has begun, but no block is made up where
// the file has no byte for it. The line cut after five bytes keeps 5 as its Id2 and FF 7F as
// 32767, and the rest reads as 0. A claim of 255 blocks at the end of the file adds nothing to the
// log.
TEST_F(ScanTest, ShortFilesReadMissingBytesAsZero) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::string> records;
  };
  const std::string header = DrawingBytes().Header(3, 4).Bytes();
  const Row rows[] = {
      {"empty file", "", {}},
      {"header only", header, {}},
      {"one byte past the header", header + "\x02",
       {"Line style 1 from 0,0 to 0,0", "ID2: 0 ID12: 0 ID13: 0 ID14: 0 ID15: 0"}},
      {"line cut after X", header + std::string("\x02\x00\x05\xFF\x7F", 5),
       {"Line style 1 from 32767,0 to 32767,0", "ID2: 5 ID12: 0 ID13: 0 ID14: 0 ID15: 0"}},
      {"component claiming 255 blocks at the end",
       header + DrawingBytes().Component(1, 2, 3, 4, 5, 255).Bytes(),
       {"Component number 5 at 1, 2 size 3 by 4 with 255 lines", ""}},
      {"component whose second block is cut short",
       header + DrawingBytes().Component(1, 2, 3, 4, 5, 3).Bytes() + "\x01\x02",
       // three blocks claimed: the second zero-filled, the third not there at all
       {"Component number 5 at 1, 2 size 3 by 4 with 3 lines", "1 2 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "}},
      {"text claiming 255 blocks at the end",
       header + std::string(DrawingBytes().Text(1, 2, 0, "AB").Bytes()).replace(1, 1, "\xFF"),
       {"Text mode 0 height 1 rotation 0 at 1,2 = AB"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The rows share the fixture's log, so the comparison also fails if lines of an earlier row
    // are left in it.
    EXPECT_EQ(ScanRecords(row.bytes), row.records);
  }
}

// The header dump and the sheet size don't depend on the file's length: positions the file lacks
// are 0.
TEST_F(ScanTest, AFileShorterThanItsHeaderDumpsEightyZeroPositions) {
  ScanRecords("");
  ASSERT_EQ(log.size(), 80u);
  EXPECT_EQ(log[79], " 79:      0         0");
  EXPECT_EQ(listener.events.back(), "sheet 0x0");

  // The header positions of an earlier, longer file never show through.
  ScanRecords(DrawingBytes().Header(9, 9).Bytes());
  // Twenty bytes of 1 fill positions 0 to 19 and cover the sheet size in bytes 7 to 10, which
  // reads as 0x0101 = 257 both ways. Position 20 must be 0 again.
  ScanRecords(std::string(20, '\x01'));
  EXPECT_EQ(log[19], " 19:      1         1");
  EXPECT_EQ(log[20], " 20:      0         0");
  EXPECT_EQ(listener.events.back(), "sheet 257x257");
}

// An empty name or a missing file makes the scan return false before it clears the log or calls
// the listener, so the results of the last drawing stay. This differs from a name that exists but
// can't be opened, which throws.
TEST_F(ScanTest, ANameThatNamesNoFileChangesNothing) {
  ScanRecords(DrawingBytes().Header(1, 1).Line(1, 1, 1, 1).Bytes());
  const auto before = log.ToVector();
  const auto eventsBefore = listener.events;
  for (const std::string& name : {std::string(), dir.Path("missing.dwg")}) {
    EXPECT_FALSE(ScanDrawingFile(name, TextAssembly::RawBytes, log, listener)) << name;
  }
  EXPECT_EQ(log.ToVector(), before);
  EXPECT_EQ(listener.events, eventsBefore);
}

TEST_F(ScanTest, AFileThatCannotBeOpenedRaisesCannotOpenAfterClearingTheLog) {
  const std::string socket = dir.Path("socket.dwg");
  test::MakeUnixSocket(socket);
  const std::string fifo = dir.Path("fifo.dwg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO would block reading and /dev/zero never ends: neither is a
  // drawing; nor is a folder, which is there but cannot be read as one.
  for (const std::string& name : {socket, fifo, std::string("/dev/zero"), dir.Path("folder")}) {
    std::filesystem::create_directories(dir.Path("folder"));
    // Fills the log first; otherwise an empty log after the failure would not show that the scan
    // cleared it.
    ScanRecords(DrawingBytes().Header(1, 1).Bytes());
    listener.events.clear();
    try {
      ScanDrawingFile(name, TextAssembly::RawBytes, log, listener);
      ADD_FAILURE() << "no error for " << name;
    } catch (const Failure& error) {
      EXPECT_EQ(error.what(), "Cannot open file " + name);
    }
    EXPECT_TRUE(log.empty());
    // ScanStarted comes before the attempt to open, so the listener hears the name and then
    // nothing more.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"start " + name}));
  }
}

// Another program cuts the drawing short while it is read: what was read is
// neither the old drawing nor the new one, so the scan fails as a read does.
TEST_F(ScanTest, ADrawingThatShrinksWhileReadCannotBeRead) {
  DrawingBytes drawing = DrawingBytes().Header(10, 10);
  for (int i = 0; i < 200000; ++i) drawing.Line(1, 1, 1, 1);  // 3.2 MB: several pieces
  const std::string path = drawing.WriteTo(dir.Path("shrinks.dwg"));
  for (const off_t size : {off_t{2000000}, off_t{1 << 20}, off_t{0}}) {  // within a piece, at its end, to nothing
    SCOPED_TRACE(size);
    // The round before has cut the file, so it is written in full again.
    drawing.WriteTo(path);
    struct Truncating : RecordingListener {
      std::string path;
      off_t size = 0;
      // The sheet is handed over once the header is read and before the records, so cutting the
      // file here changes it in the middle of the scan.
      void SheetDecoded(const SheetSize&) override { ASSERT_EQ(::truncate(path.c_str(), size), 0); }
    } truncating;
    truncating.path = path;
    truncating.size = size;
    try {
      ScanDrawingFile(path, TextAssembly::RawBytes, log, truncating);
      ADD_FAILURE() << "a shrunk drawing was read as whole";
    } catch (const Failure& error) {
      // The message says "read" and not "open", because the file was opened and the failure came
      // later.
      EXPECT_EQ(error.what(), "Cannot read file " + path);
    }
  }
}

TEST_F(ScanTest, ComponentExtraBlocksReachTheListener) {
  ScanRecords(DrawingBytes().Header(1, 1).Component(0, 0, 0, 0, 0, 2, std::vector<std::uint8_t>(16, 7)).Bytes());
  ASSERT_EQ(listener.components.size(), 1u);
  EXPECT_EQ(listener.components[0].ExtraBlocks, std::vector<std::uint8_t>(16, 7));
}

}  // namespace
}  // namespace dwg

namespace dwg {
namespace {

// Where each record's lines start, as the scan reports them.
class LogLineListener : public ScanListener {
 public:
  // One entry is added for each record that ends, so comparing two of these lists also compares
  // the number of records.
  void RecordEnded(const RecordExtent& extent, std::int32_t) override { firstLines.push_back(extent.firstLogLine); }
  std::vector<std::uint64_t> firstLines;
};

// Scans each drawing twice with separate logs and listeners, once with formatted lines and once
// with counting alone, and expects the same numbering.
TEST(CountOnlyLog, NumbersTheLinesAsTheFormattedLogDoes) {
  for (const std::string& drawing : {test::RandomDrawing(3, 5000), test::SampleSchematic(), std::string("\x01", 1)}) {
    // A view only: the drawing string must stay alive through both scans.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(drawing.data()), drawing.size());
    RecordLog formatted;
    LogLineListener kept;
    ScanDrawingBytes(bytes, "d.dwg", TextAssembly::RawBytes, formatted, kept);
    RecordLog counted;
    // Switched on before the scan, so that the header lines are counted without being kept as
    // well.
    counted.CountOnly(true);
    LogLineListener numbered;
    ScanDrawingBytes(bytes, "d.dwg", TextAssembly::RawBytes, counted, numbered);
    // TotalLines counts what was logged whether or not it was kept, while size gives the lines
    // still held.
    EXPECT_EQ(counted.TotalLines(), formatted.TotalLines());
    EXPECT_EQ(numbered.firstLines, kept.firstLines);
    EXPECT_EQ(counted.size(), 0u);  // nothing kept
    // Rules out a match between two logs that counted nothing; even the one-byte drawing has its
    // 80 header lines.
    EXPECT_GE(formatted.TotalLines(), 80u);
  }
}

}  // namespace
}  // namespace dwg
