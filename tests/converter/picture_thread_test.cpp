// The pictures' own thread: every event of a scan reaches them in order with
// the same values, and a failure of theirs stops the scan and is the one
// reported, as when they were drawn during the scan.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "converter/picture_thread.h"

namespace dwg {
namespace {

// Writes down every event it hears, as text; throws at event `failAt`.
class Recorder final : public ScanListener {
 public:
  std::vector<std::string> heard;
  std::size_t failAt = SIZE_MAX;

  void ScanStarted(const std::string& name) override { Note("started " + name); }
  void SheetDecoded(const SheetSize& s) override { Note("sheet " + std::to_string(s.x) + "," + std::to_string(s.y)); }
  void LineDecoded(const LineRecord& r, std::int32_t i) override {
    Note("line " + std::to_string(i) + " " + std::to_string(r.X) + "," + std::to_string(r.DeltaY) + " " +
         std::to_string(r.LineStyle) + " " + std::to_string(r.Id15));
  }
  void ComponentDecoded(const ComponentRecord& r, std::int32_t i) override {
    Note("component " + std::to_string(i) + " " + std::to_string(r.Width) + " " + std::to_string(r.ComponentNumber) +
         " " + std::string(r.ExtraBlocks.begin(), r.ExtraBlocks.end()));
  }
  void TextDecoded(const TextRecord& r, std::int32_t i) override {
    Note("text " + std::to_string(i) + " " + std::to_string(r.TextHeight) + " " + std::to_string(r.TextRotation) +
         " [" + r.Text + "] " + (r.TextAltered ? "altered [" + r.SourceText + "]" : "as read"));
  }
  void OtherDecoded(const OtherRecord& r, std::int32_t i) override {
    Note("other " + std::to_string(i) + " " + std::to_string(r.RecordKind));
  }
  void RecordEnded(const RecordExtent& e, std::int32_t i) override {
    Note("ended " + std::to_string(i) + " at " + std::to_string(e.offset) + " line " + std::to_string(e.firstLogLine));
  }
  void ScanFinished(std::uint64_t bytes) override { Note("finished " + std::to_string(bytes)); }

 private:
  void Note(std::string event) {
    if (heard.size() == failAt) throw std::runtime_error("pictures failed at " + std::to_string(failAt));
    heard.push_back(std::move(event));
  }
};

// A scan's events, many batches of them, with bytes of every kind.
void Scan(ScanListener& listener, int records) {
  listener.ScanStarted("a \x01 name.dwg");
  listener.SheetDecoded({4000, 65535});
  for (int i = 0; i < records; ++i) {
    switch (i % 4) {
      case 0: listener.LineDecoded({.X = i, .DeltaY = -i, .LineStyle = 3, .Id15 = 7}, i); break;
      case 1: {
        ComponentRecord r{.Width = i, .ComponentNumber = -2};
        r.ExtraBlocks.assign(static_cast<std::size_t>(i % 40), static_cast<std::uint8_t>('a' + i % 26));
        listener.ComponentDecoded(r, i);
        break;
      }
      case 2: {
        TextRecord r{.TextHeight = i % 9, .TextRotation = 90, .Text = std::string(static_cast<std::size_t>(i % 300), '\xE9')};
        r.TextAltered = i % 3 == 0;
        if (r.TextAltered) r.SourceText = "\r\n|" + std::to_string(i);
        listener.TextDecoded(r, i);
        break;
      }
      default: listener.OtherDecoded({.RecordKind = i % 200}, i);
    }
    listener.RecordEnded({.offset = static_cast<std::uint64_t>(i) * 16, .firstLogLine = static_cast<std::uint64_t>(i)}, i);
  }
  listener.ScanFinished(123456789012u);
}

TEST(PictureThread, ThePicturesHearEveryEventInOrderAsTheScanMadeIt) {
  Recorder direct;
  Scan(direct, 30000);
  PictureThread thread(nullptr);
  for (int drawing = 0; drawing < 2; ++drawing) {  // the thread is kept from drawing to drawing
    Recorder drawn;
    Scan(thread.Feed(drawn), 30000);
    thread.Finish();
    EXPECT_EQ(drawn.heard, direct.heard) << "drawing " << drawing;
  }
  Recorder small;  // fewer events than a batch: handed over at the end
  Scan(thread.Feed(small), 3);
  thread.Finish();
  EXPECT_EQ(small.heard.size(), 3u * 2 + 3);
}

TEST(PictureThread, AFailureOfThePicturesStopsTheScanAndIsTheOneThrown) {
  PictureThread thread(nullptr);
  Recorder failing;
  failing.failAt = 5000;
  // The scan stops soon after: the pictures run at most a few batches behind.
  EXPECT_THROW(Scan(thread.Feed(failing), 400000), std::runtime_error);
  EXPECT_EQ(failing.heard.size(), 5000u);
  try {
    thread.Finish();
    FAIL() << "Finish did not throw the pictures' failure";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "pictures failed at 5000");
  }
  // A failure found only once the scan is over comes from Finish.
  Recorder late;
  late.failAt = 8;
  Scan(thread.Feed(late), 4);
  EXPECT_THROW(thread.Finish(), std::runtime_error);
  // The next drawing starts afresh.
  Recorder next;
  Scan(thread.Feed(next), 100);
  EXPECT_NO_THROW(thread.Finish());
  EXPECT_EQ(next.heard.size(), 100u * 2 + 3);
}

TEST(PictureThread, AbandonedPicturesHearNothingMore) {
  PictureThread thread(nullptr);
  Recorder abandoned;
  ScanListener& feed = thread.Feed(abandoned);
  Scan(feed, 20000);
  thread.Abandon();
  const std::size_t heard = abandoned.heard.size();
  EXPECT_LT(heard, 20000u * 2 + 3);  // the last batch was never handed over
  Recorder next;
  Scan(thread.Feed(next), 10);
  thread.Finish();
  EXPECT_EQ(abandoned.heard.size(), heard);
  EXPECT_EQ(next.heard.size(), 10u * 2 + 3);
}

}  // namespace
}  // namespace dwg
