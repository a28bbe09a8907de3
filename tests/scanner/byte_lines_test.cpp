#include "scanner/byte_lines.h"

#include <gtest/gtest.h>

namespace dwg {
namespace {

TEST(ByteLines, KeepsAnyByteAndEndsEveryLineWithCrLf) {
  ByteLines lines;
  lines.Add(std::string("a\r\nb\0c", 6));
  lines.Add("");
  ByteLines::Builder(lines) << "n=" << -42 << ' ' << std::string(300, 'x');  // longer than the builder's buffer
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string_view("a\r\nb\0c", 6));
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "n=-42 " + std::string(300, 'x'));
  EXPECT_EQ(lines.TextWithLineEnds(), std::string("a\r\nb\0c\r\n\r\nn=-42 ", 16) + std::string(300, 'x') + "\r\n");
  EXPECT_EQ(lines.ByteCount(), 6u + 306u);
}

TEST(ByteLines, ADrainGetsEveryLineInOrderAndTheListKeepsNone) {
  ByteLines kept, drained;
  StringSink sink;
  drained.DrainInto(&sink);
  for (int i = 0; i < 100000; ++i) {  // well over one piece
    for (ByteLines* lines : {&kept, &drained}) ByteLines::Builder(*lines) << "line " << i;
  }
  EXPECT_LT(drained.size(), kept.size());
  EXPECT_GT(sink.text.size(), 0u);
  drained.DrainInto(nullptr);  // the rest
  EXPECT_TRUE(drained.empty());
  EXPECT_EQ(sink.text, kept.TextWithLineEnds());
}

// A drain whose file fails takes its lines with it: the next drain of the
// same list (the next drawing of a batch) gets only its own lines, whether
// the write failed while lines were added or when the rest was written out.
TEST(ByteLines, AFailedDrainLeavesNothingForTheNext) {
  struct FailingSink final : ByteSink {
    void Write(std::string_view) override { throw std::runtime_error("full"); }
  };
  for (const int lines : {10, 100000}) {  // the rest only; and pieces while adding
    SCOPED_TRACE(lines);
    ByteLines log;
    {
      FailingSink failing;
      EXPECT_THROW(
          {
            log.DrainInto(&failing);
            for (int i = 0; i < lines; ++i) ByteLines::Builder(log) << "first drawing " << i;
            log.DrainInto(nullptr);
          },
          std::runtime_error);
    }  // the failed drain is gone, as a failed save's file is
    StringSink next;
    log.DrainInto(&next);
    log.Clear();
    log.Add("second drawing");
    log.DrainInto(nullptr);
    EXPECT_EQ(next.text, "second drawing\r\n");
  }
}

}  // namespace
}  // namespace dwg
