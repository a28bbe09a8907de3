// The pictures' own thread: the sheet and every element of a scan reach them
// in order with the same values and text bytes, and a failure of theirs stops
// the scan and is the one reported, as when they were drawn during the scan.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "converter/picture_thread.h"

namespace dwg {
namespace {

// Writes down everything it hears, as text; throws at event `failAt`.
class Recorder final : public ElementListener {
 public:
  std::vector<std::string> heard;
  std::size_t failAt = SIZE_MAX;

  void SheetDecoded(const SheetSize& s) override { Note("sheet " + std::to_string(s.x) + "," + std::to_string(s.y)); }
  void ElementDecoded(const DecodedElement& e, std::string_view text) override {
    Note(std::to_string(static_cast<int>(e.kind)) + " " + std::to_string(e.recordIndex) + " " + std::to_string(e.x) +
         "," + std::to_string(e.y) + " " + std::to_string(e.a) + "," + std::to_string(e.b) + " [" + std::string(text) +
         "]");
  }

 private:
  void Note(std::string event) {
    if (heard.size() == failAt) throw std::runtime_error("pictures failed at " + std::to_string(failAt));
    heard.push_back(std::move(event));
  }
};

// A scan's elements, many batches of them, texts of every length and of
// bytes of every kind (a batch ends at its bytes as well as its count).
void Scan(ElementListener& listener, int records) {
  listener.SheetDecoded({4000, 65535});
  for (int i = 0; i < records; ++i) {
    const auto kind = static_cast<ElementKind>(i % 3);
    const DecodedElement e{.x = i, .y = -i, .a = i % 9, .b = 90 - i, .recordIndex = i, .kind = kind};
    std::string text;
    if (kind == ElementKind::Text) {
      text.assign(static_cast<std::size_t>(i % 600), static_cast<char>(1 + i % 255));
      text += "\r\n|" + std::to_string(i);
    }
    listener.ElementDecoded(e, text);
  }
}

TEST(PictureThread, ThePicturesHearEveryElementInOrderAsTheScanDecodedIt) {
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
  EXPECT_EQ(small.heard, std::vector<std::string>(direct.heard.begin(), direct.heard.begin() + 4));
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
  late.failAt = 3;
  Scan(thread.Feed(late), 4);
  EXPECT_THROW(thread.Finish(), std::runtime_error);
  // The next drawing starts afresh.
  Recorder next;
  Scan(thread.Feed(next), 100);
  EXPECT_NO_THROW(thread.Finish());
  EXPECT_EQ(next.heard.size(), 100u + 1);
}

TEST(PictureThread, AbandonedPicturesHearNothingMore) {
  PictureThread thread(nullptr);
  Recorder abandoned;
  ElementListener& feed = thread.Feed(abandoned);
  Scan(feed, 20000);
  thread.Abandon();
  const std::size_t heard = abandoned.heard.size();
  EXPECT_LT(heard, 20000u + 1);  // the last batch was never handed over
  Recorder next;
  Scan(thread.Feed(next), 10);
  thread.Finish();
  EXPECT_EQ(abandoned.heard.size(), heard);
  EXPECT_EQ(next.heard.size(), 10u + 1);
}

}  // namespace
}  // namespace dwg
