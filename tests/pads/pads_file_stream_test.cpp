/*
 * Checks two ways of holding less in memory against the plain result. The spool is filled with
 * 10000 computed pieces under different folders and file size limits, then read back and compared
 * by index. The stream is fed by the same scan as a collector of kept items, and its text must
 * equal what WritePadsFile makes of them. The environment is process-wide, so each row's folder
 * setting is undone before the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "pads/line_piece_spool.h"
#include "pads/pads_file_stream.h"
#include "pads/pads_file_writer.h"
#include "scanner/drawing_scanner.h"
#include "support/file_size_limit.h"
#include "support/sample_drawings.h"

namespace dwg {
namespace {

// TMPDIR as given (nullopt: unset) while alive.
class TemporaryFolderSetting {
 public:
  explicit TemporaryFolderSetting(const std::optional<std::string>& folder) {
    // Copied before the change, since setenv may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("TMPDIR")) previous_ = old;
    if (folder) ::setenv("TMPDIR", folder->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }
  ~TemporaryFolderSetting() {
    // An empty previous_ means the variable was unset, which differs from set to an empty string.
    if (previous_) ::setenv("TMPDIR", previous_->c_str(), 1);
    else ::unsetenv("TMPDIR");
  }

 private:
  std::optional<std::string> previous_;
};

// Computed from i alone, so the check needs no stored copy: 12 gives ox -12, oy 36, a 5, b -1,
// closed.
LinePiece Piece(std::int32_t i) {
  return {.recordIndex = i, .ox = -i, .oy = i * 3, .a = i % 7, .b = -(i % 11), .closed = i % 2 == 0};
}

TEST(LinePieceSpool, GivesBackEveryPieceInOrderWhereverItWaited) {
  struct Row {
    const char* name;
    std::optional<std::string> folder;
    rlim_t fileSizeLimit;
    std::size_t onDisk;
  };
  // 8192 is two full batches of 4096; the remaining 1808 pieces stay in memory.
  const Row rows[] = {
      {"in a file", std::nullopt, RLIM_INFINITY, 8192},
      {"no temporary folder: in memory", "/nonexistent/folder", RLIM_INFINITY, 0},
      {"the disk fills in the second batch: the rest in memory", std::nullopt, 150000, 4096},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TemporaryFolderSetting folder(row.folder);
    std::vector<LinePiece> back;
    {
      // Declared before the spool, so it outlasts it, and gone before the comparisons.
      const test::FileSizeLimit limit(row.fileSizeLimit);
      LinePieceSpool spool;
      for (std::int32_t i = 0; i < 10000; ++i) spool.Add(Piece(i));
      EXPECT_EQ(spool.PiecesOnDisk(), row.onDisk);
      spool.ReadBack([&](std::span<const LinePiece> batch) { back.insert(back.end(), batch.begin(), batch.end()); });
    }
    ASSERT_EQ(back.size(), 10000u);
    for (std::int32_t i = 0; i < 10000; ++i) {
      const LinePiece expected = Piece(i);
      ASSERT_EQ(std::tie(back[i].recordIndex, back[i].ox, back[i].oy, back[i].a, back[i].b, back[i].closed),
                std::tie(expected.recordIndex, expected.ox, expected.oy, expected.a, expected.b, expected.closed))
          << i;
    }
  }
}

TEST(PadsFileStream, WritesTheSameBytesAsTheKeptItems) {
  const std::string drawings[] = {
      test::RandomDrawing(7, 40000),  // pieces in several batches; texts of any bytes, CR and LF too
      test::LongTextDrawing(3000),
      test::RandomDrawing(8, 0),  // a header alone
      "",
  };
  for (const std::string& drawing : drawings) {
    ElementCollector kept;
    StringSink streamed;
    PadsFileStream stream(streamed);
    ElementsOfScan elements(stream);
    ScanListeners both{&kept, &elements};
    RecordLog log;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(drawing.data()), drawing.size());
    ScanDrawingBytes(bytes, "d.dwg", TextAssembly::RawBytes, log, both);
    // Must precede the comparison: the streamed text is complete only after it.
    stream.Finish();
    StringSink whole;
    WritePadsFile(kept.Elements(), whole);
    // Keeps two empty outputs from passing as equal, even for the empty drawing.
    ASSERT_GT(whole.text.size(), 50u);
    EXPECT_TRUE(whole.text == streamed.text) << drawing.size() << " bytes of drawing";
  }
}

}  // namespace
}  // namespace dwg
