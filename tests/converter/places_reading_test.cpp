// The catalogue's places read beside the page's making: every listed
// drawing's sound rows handed over in the list's order, whatever the number
// of readers; a reader's failure, or the page's, ends the reading with no
// reader left behind.

#include "converter/places_reading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace dwg {
namespace {

struct Row {
  std::int64_t drawing;
  std::string places, strings;
};

// Rows as the catalogue's drawing_texts holds them, read by every reader alike.
struct Rows {
  std::vector<Row> rows;  // by drawing, then part
  std::int64_t failAt = -1;  // reading this drawing's rows fails
  std::atomic<int> opened{0};
  int mostOpened = 1000;
};

class FakeRead final : public CatalogueRead {
 public:
  explicit FakeRead(Rows& rows) : rows_(rows) {}
  void ForEachDrawing(const std::function<void(const CatalogueDrawing&)>&) override {}
  void ForEachSheet(const std::function<void(std::int64_t, std::int64_t, std::int64_t)>&) override {}
  void ForEachTextPart(std::int64_t first, std::int64_t last,
                       const std::function<bool(std::int64_t, std::string_view, std::string_view)>& each) override {
    for (const Row& row : rows_.rows) {
      if (row.drawing < first || row.drawing > last) continue;
      if (row.drawing == rows_.failAt) throw std::runtime_error("no read");
      if (!each(row.drawing, row.places, row.strings)) return;
    }
  }
  void ForEachString(const std::function<void(std::int64_t, std::string_view)>&) override {}
  std::int64_t LastStringId() override { return 0; }
  std::unique_ptr<CatalogueRead> Beside() override {
    if (++rows_.opened > rows_.mostOpened) return nullptr;
    return std::make_unique<FakeRead>(rows_);
  }

 private:
  Rows& rows_;
};

// What the page is handed, in words: "d<n> <places>" for a row, "d<n> end <numbers>" for an end.
std::vector<std::string> Handed(CatalogueRead& read, const std::vector<std::int64_t>& ids, std::size_t texts,
                                std::size_t readers) {
  std::vector<std::string> handed;
  ReadPlaces(read, ids, texts, readers, [&](const PlacesRead& r) {
    std::string line = "d" + std::to_string(r.drawing);
    if (r.end) {
      line += " end";
      for (const std::uint32_t n : *r.numbers) line += " " + std::to_string(n);
    } else {
      line += " " + std::string(r.places);
    }
    handed.push_back(line);
  });
  return handed;
}

// 300 listed drawings (ids 10, 13, 16, ...), of up to three rows of about 40 KB each;
// rows of unlisted drawings between them, and rows the page passes over.
void ManyRows(Rows& made, std::vector<std::int64_t>& ids, std::vector<std::string>& expected) {
  const std::string texts(40000, 'x');
  for (std::int64_t d = 0; d < 300; ++d) {
    const std::int64_t id = 10 + 3 * d;
    ids.push_back(id);
    made.rows.push_back({id - 1, "[[1,2,3,4]]", "[4]"});  // an unlisted drawing's
    const int rows = static_cast<int>(d % 4);  // none, one, two or three
    std::vector<std::uint32_t> numbers;
    for (int part = 0; part < rows; ++part) {
      const std::string elements = "[" + std::to_string(d) + "," + std::to_string(part) + ",\"" + texts + "\"]";
      const std::int64_t a = (d * 7 + part) % 50, b = 49 - a;
      made.rows.push_back({id, "[" + elements + "]", "[" + std::to_string(a) + "," + std::to_string(b) + ",77]"});
      expected.push_back("d" + std::to_string(d) + " " + elements);
      numbers.insert(numbers.end(), {static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)});  // 77: past the texts
    }
    if (d % 5 == 1) {
      made.rows.push_back({id, "[[9,9,9,9]]", "[not numbers]"});  // unsound: passed over
      made.rows.push_back({id, "[]", "[3]"});                     // no texts
      made.rows.push_back({id, "[[9,9,9,9]]", "[77]"});           // none the page numbers
    }
    if (rows == 0) continue;
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::string end = "d" + std::to_string(d) + " end";
    for (const std::uint32_t n : numbers) end += " " + std::to_string(n);
    expected.push_back(end);
  }
  made.rows.push_back({ids.back() + 5, "[[1,2,3,4]]", "[4]"});  // past every listed drawing
}

TEST(PlacesReading, HandsEveryListedDrawingsSoundRowsInOrderWhateverTheReaders) {
  struct Case {
    const char* what;
    std::size_t readers;
    int mostOpened;
  };
  for (const Case& c : {Case{"this thread", 0, 1000}, Case{"one reader", 1, 1000}, Case{"four readers", 4, 1000},
                        Case{"four asked, one connection more to be had", 4, 1}}) {
    SCOPED_TRACE(c.what);
    std::vector<std::int64_t> ids;
    std::vector<std::string> expected;
    Rows rows;
    ManyRows(rows, ids, expected);
    rows.mostOpened = c.mostOpened;
    FakeRead read(rows);
    const std::vector<std::string> handed = Handed(read, ids, 50, c.readers);
    ASSERT_EQ(handed.size(), expected.size());
    for (std::size_t i = 0; i < handed.size(); ++i) ASSERT_EQ(handed[i], expected[i]) << "at " << i;
    EXPECT_EQ(rows.opened.load(), c.readers > 1 ? std::min(3, c.mostOpened + 1) : 0);
  }
}

TEST(PlacesReading, AReadersFailureOrThePagesEndsTheReadingWithNoReaderLeft) {
  for (const std::size_t readers : {0u, 1u, 4u}) {
    SCOPED_TRACE(readers);
    std::vector<std::int64_t> ids;
    std::vector<std::string> expected;
    Rows rows;
    ManyRows(rows, ids, expected);
    rows.failAt = ids[250];  // in a late run, the others read ahead of the page meanwhile
    FakeRead read(rows);
    std::size_t handedBefore = 0;
    EXPECT_THROW(ReadPlaces(read, ids, 50, readers, [&](const PlacesRead& r) { handedBefore += r.end ? 0 : 1; }),
                 std::runtime_error);
    EXPECT_GT(handedBefore, 0u);  // the drawings before it were handed over
    rows.failAt = -1;
    // The page fails at its first row: the readers, their runs full, are stopped.
    EXPECT_THROW(ReadPlaces(read, ids, 50, readers, [](const PlacesRead&) { throw std::logic_error("page"); }),
                 std::logic_error);
  }
}

}  // namespace
}  // namespace dwg
