#include "scanner/record_log_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "scanner/drawing_scanner.h"
#include "scanner/failure.h"
#include "support/drawing_bytes.h"
#include "support/sample_drawings.h"
#include "support/temp_dir.h"

namespace dwg {
namespace {

struct Scanned {
  RecordLog log;
  RecordLogIndex index;
  KeptDrawingFile kept;
};

Scanned Scan(const std::string& file, TextAssembly assembly) {
  Scanned scanned;
  ScanDrawingFile(file, assembly, scanned.log, scanned.index, nullptr, &scanned.kept);
  return scanned;
}

// The file written long ago: a change now surely gets another time.
void MakeOld(const std::string& file) {
  const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
}

// Every line read from the file is the scan's, asked for in any order (a
// screen scrolled down and up, a jump, a search), and the whole log written
// from the file is the scan's bytes: for drawings of every shape the
// format allows, in both builds' text assembly.
TEST(RecordLogFile, GivesTheScansLinesFromTheFileInAnyOrder) {
  test::TempDir dir;
  std::string cutShort = test::AnyShapeDrawing(5, 400);
  cutShort.resize(cutShort.size() - 7);  // the last record's bytes cut short
  const std::vector<std::pair<std::string, std::string>> drawings = {
      {"any shape, small", test::AnyShapeDrawing(1, 300)},
      {"any shape, larger than a read", test::AnyShapeDrawing(2, 40000)},
      {"long texts", test::LongTextDrawing(300)},
      {"the bench's", test::LargeDrawing(3000)},
      {"cut short", cutShort},
      {"a header only", test::DrawingBytes().Header(100, 80).Bytes()},
      {"shorter than a header", std::string(30, '\x01')},
  };
  for (const auto& [what, bytes] : drawings) {
    for (const TextAssembly assembly : {TextAssembly::PrintableLimited, TextAssembly::RawBytes}) {
      SCOPED_TRACE(what + (assembly == TextAssembly::RawBytes ? ", raw bytes" : ", printable"));
      const std::string file = dir.Path("d.dwg");
      test::WriteFileBytes(file, bytes);
      Scanned scanned = Scan(file, assembly);
      ASSERT_TRUE(scanned.index.Usable());
      const RecordLog& log = scanned.log;
      RecordLogFile read(file, std::move(scanned.kept), std::move(scanned.index), log, assembly);
      ASSERT_EQ(read.size(), log.size());
      std::size_t differing = 0;
      const auto check = [&](std::size_t line) { differing += read.Line(line) != log[line]; };
      for (std::size_t line = 0; line < log.size(); ++line) check(line);
      for (std::size_t line = log.size(); line-- > 0;) check(line);
      for (std::size_t line = 0; line < log.size(); line += 997) check(log.size() - 1 - line);
      EXPECT_EQ(differing, 0u);
      EXPECT_EQ(read.Line(log.size()), "");  // past the end: nothing
      StringSink written;
      read.Write(written);
      EXPECT_TRUE(written.text == log.TextWithLineEnds());
      EXPECT_FALSE(read.Changed());
      EXPECT_FALSE(read.Problem());
      ASSERT_EQ(read.LongestLine().has_value(), log.size() > 0);
      if (read.LongestLine()) {
        std::size_t longest = 0;
        for (std::size_t line = 0; line < log.size(); ++line) longest = std::max(longest, log[line].size());
        EXPECT_EQ(read.LongestBytes(), longest);
        EXPECT_EQ(log[*read.LongestLine()].size(), longest);
      }
    }
  }
}

// The longest line of a log that was drained as it was made (and so never
// kept) is still known.
TEST(RecordLogFile, KnowsTheLongestLineOfALogDrainedAsItWasMade) {
  test::TempDir dir;
  const std::string file = dir.Path("d.dwg");
  test::WriteFileBytes(file, test::LongTextDrawing(5000));
  const Scanned whole = Scan(file, TextAssembly::RawBytes);
  NullSink nowhere;
  RecordLog drained;
  RecordLogIndex index;
  KeptDrawingFile opened;
  drained.DrainInto(&nowhere);
  ScanDrawingFile(file, TextAssembly::RawBytes, drained, index, nullptr, &opened);
  drained.DrainInto(nullptr);
  EXPECT_EQ(drained.size(), 0u);
  EXPECT_EQ(drained.TotalLines(), whole.log.size());
  EXPECT_EQ(drained.LongestLine(), whole.log.LongestLine());
  EXPECT_EQ(drained.LongestBytes(), whole.log.LongestBytes());
  const RecordLogFile read(file, std::move(opened), index, drained, TextAssembly::RawBytes);
  EXPECT_EQ(read.size(), whole.log.size());
  EXPECT_EQ(read.Line(*read.LongestLine()), whole.log[*whole.log.LongestLine()]);
}

// The file the log is read from is the scan's own: a file renamed over the
// name leaves the lines as they were. One changed where it lies, since the
// scan opened it (grown, cut short, or rewritten at the same size, right
// after the scan), gives no line of the changed bytes: each is empty, the
// log says why, and a save of it fails.
TEST(RecordLogFile, ReadsOnlyTheFileTheScanRead) {
  test::TempDir dir;
  const std::string file = dir.Path("d.dwg");
  test::WriteFileBytes(file, test::AnyShapeDrawing(7, 60000));
  {
    Scanned scanned = Scan(file, TextAssembly::RawBytes);
    const RecordLog& log = scanned.log;
    RecordLogFile read(file, std::move(scanned.kept), scanned.index, log, TextAssembly::RawBytes);
    test::WriteFileBytes(dir.Path("other.dwg"), test::AnyShapeDrawing(8, 60000));
    std::filesystem::rename(dir.Path("other.dwg"), file);
    EXPECT_EQ(read.Line(log.size() - 1), log[log.size() - 1]);
    EXPECT_EQ(read.Line(0), log[0]);
    EXPECT_FALSE(read.Changed());
    EXPECT_FALSE(read.Problem());
  }
  NullSink nowhere;
  const std::string original = test::AnyShapeDrawing(7, 60000);
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"grown", [&] { std::ofstream(file, std::ios::app | std::ios::binary) << std::string(16, '\0'); }},
      {"cut short", [&] { std::filesystem::resize_file(file, original.size() / 2); }},
      {"rewritten at the same size", [&] {
         std::fstream change(file, std::ios::in | std::ios::out | std::ios::binary);
         change.seekp(static_cast<std::streamoff>(original.size() / 2));
         change << std::string(4000, '\x07');
       }},
  };
  for (const auto& [what, change] : changes) {
    for (const bool beforeTheLogIsMade : {false, true}) {
      SCOPED_TRACE(what + (beforeTheLogIsMade ? ", before the log is read" : ", while it is read"));
      test::WriteFileBytes(file, original);
      MakeOld(file);
      Scanned scanned = Scan(file, TextAssembly::RawBytes);
      std::optional<RecordLogFile> read;
      if (!beforeTheLogIsMade) read.emplace(file, std::move(scanned.kept), scanned.index, scanned.log, TextAssembly::RawBytes);
      if (read) EXPECT_EQ(read->Line(1), scanned.log[1]);
      change();
      if (!read) read.emplace(file, std::move(scanned.kept), scanned.index, scanned.log, TextAssembly::RawBytes);
      EXPECT_TRUE(read->Changed());
      if (!beforeTheLogIsMade) EXPECT_EQ(read->Line(1), scanned.log[1]);  // read before the change: the scan's
      std::size_t shownChanged = 0;
      for (std::uint64_t line = read->size(); line-- > 2;) {
        shownChanged += !read->Line(line).empty() && read->Line(line) != scanned.log[line];
      }
      EXPECT_EQ(shownChanged, 0u);
      EXPECT_EQ(read->Line(read->size() - 1), "");  // a record not read before the change
      ASSERT_TRUE(read->Problem());
      EXPECT_EQ(read->Problem()->Kind(), FailureKind::DrawingChanged);
      EXPECT_THROW(read->Write(nowhere), Failure);
    }
  }
}

}  // namespace
}  // namespace dwg
