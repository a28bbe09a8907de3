// A picture's bytes after its first failure: none reach the file, and the
// failure reported is the first one.

#include "documents/document_output.h"

#include <gtest/gtest.h>

#include <new>

namespace dwg {
namespace {

// Takes bytes until told to fail, then throws what it is told to.
class FailingSink final : public ByteSink {
 public:
  // Chooses which exception Write throws once failing is set; while failing is false it has no
  // effect.
  enum class Then { Write, Memory } then = Then::Write;
  bool failing = false;
  std::string text;
  void Write(std::string_view bytes) override {
    // 28 is ENOSPC on Linux, which the third case expects to read as "No space left on device" in
    // the message.
    if (failing && then == Then::Write) throw Failure(FailureKind::StreamWrite, "p.pdf", 28);
    if (failing) throw std::bad_alloc();
    // Reached only when neither throw was taken, so text holds just the bytes of writes that
    // succeeded.
    text.append(bytes);
  }
};

// What ThrowIfFailed says: the kind, or "memory".
std::string Thrown(const DocumentOutput& output) {
  try {
    output.ThrowIfFailed("p.pdf");
  } catch (const Failure& failure) {
    return Message(failure, FailureReader::Converter);
  } catch (const std::bad_alloc&) {
    return "memory";
  }
  // ThrowIfFailed returned normally, so an empty string stands for no failure; the check after the
  // loop relies on this.
  return "";
}

TEST(DocumentOutput, NothingIsWrittenAfterTheFirstFailureAndThatOneIsReported) {
  struct Case {
    const char* name;
    bool encodingFirst;
    FailingSink::Then sinkThen;
    const char* reported;
  };
  const Case cases[] = {
      {"an encoding failure, then a failing disk", true, FailingSink::Then::Write, "Cannot encode picture p.pdf"},
      {"an encoding failure, then no memory", true, FailingSink::Then::Memory, "Cannot encode picture p.pdf"},
      {"a failing disk, then an encoding failure", false, FailingSink::Then::Write, "Stream write error in p.pdf: No space left on device"},
      {"no memory, then an encoding failure", false, FailingSink::Then::Memory, "memory"},
  };
  for (const Case& c : cases) {
    FailingSink sink;
    sink.then = c.sinkThen;
    DocumentOutput output(sink);
    output.Write("%PDF-1.4\n");
    // Flushed while the sink still takes bytes, so the header line is expected in sink.text
    // whichever failure comes first.
    output.Flush();
    if (c.encodingFirst) output.FailEncoding();
    // Set in every case: with encodingFirst the encoding failure is already recorded, so the
    // sink's own exception must not replace it in the report.
    sink.failing = true;
    output.Write("stream bytes");
    output.Flush();
    if (!c.encodingFirst) output.FailEncoding();
    output.Write("trailer");
    output.Flush();
    EXPECT_TRUE(output.Failed()) << c.name;
    EXPECT_EQ(sink.text, "%PDF-1.4\n") << c.name;
    EXPECT_EQ(Thrown(output), c.reported) << c.name;
  }
  // A fresh sink that never fails: the bytes arrive whole and nothing is thrown.
  FailingSink sink;
  DocumentOutput fine(sink);
  fine.Write("whole");
  fine.Flush();
  EXPECT_EQ(Thrown(fine), "");
  EXPECT_EQ(sink.text, "whole");
}

}  // namespace
}  // namespace dwg
