// A drawing's texts packed as the catalogue keeps them: rows of at most
// kTextsPerPart, each with its distinct texts, read back as they went in;
// the title block chosen as the texts go by; rows of another form refused.

#include "converter/catalogue_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace dwg {
namespace {

// Feeds texts to a packer and captures in Row the two JSON arrays that its callback hands over for
// each part, one of places and one of string ids. Those arrays are then compared with literals or
// parsed again by ForEachPackedText and ForEachPackedString. The title is gathered from the same
// Add calls, so the title checks pass a callback that drops the rows. Malformed arrays go straight
// to the parsers, without a packer.
struct Row {
  std::string places, strings;
};

TEST(CatalogueTexts, AreRowsOfAFewThousandReadBackAsTheyWentIn) {
  std::vector<Row> rows;
  // The callback captures rows by reference and copies both strings into it, so rows is declared
  // before the packer and outlives it.
  CatalogueTextPacker packer(0, 0, [&](const std::string& places, const std::string& strings) {
    rows.push_back({places, strings});
  });
  std::vector<CatalogueText> given;
  // Two texts more than one part holds, so a full row is followed by a short one with records 1024
  // and 1025.
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(kTextsPerPart) + 2; ++i) {
    // The string ids run 7, 6, 5 and round again, so the ascending "[5,6,7]" cannot come from the
    // order of arrival. Record 1025 gets 7 - 1025 % 3 = 5.
    CatalogueText t{i, -i, 2 * i, 7 - i % 3, std::nullopt};
    if (i % 2) t.box = IndexTextBox{i, 1, 2, 3};
    given.push_back(t);
    packer.Add(t, "T");
  }
  packer.Finish();
  packer.Finish();  // nothing more to hand over
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].strings, "[5,6,7]");
  // A place is record, x, y and string id, with the four box numbers after them only where there
  // is a box: four numbers or eight.
  EXPECT_EQ(rows[1].places, "[[1024,-1024,2048,6],[1025,-1025,2050,5,1025,1,2,3]]");
  EXPECT_EQ(rows[1].strings, "[5,6]");
  std::vector<CatalogueText> back;
  for (const Row& row : rows) {
    ASSERT_TRUE(ForEachPackedText(row.places, [&](const CatalogueText& t) { back.push_back(t); }));
  }
  // Fatal on a mismatch, since the loop below indexes both vectors by the size of one.
  ASSERT_EQ(back.size(), given.size());
  for (std::size_t i = 0; i < given.size(); ++i) {
    EXPECT_EQ(back[i].record, given[i].record);
    EXPECT_EQ(back[i].x, given[i].x);
    EXPECT_EQ(back[i].y, given[i].y);
    EXPECT_EQ(back[i].string, given[i].string);
    // Both sides must agree on having a box before either is dereferenced.
    ASSERT_EQ(back[i].box.has_value(), given[i].box.has_value());
    if (back[i].box) EXPECT_EQ(back[i].box->x, given[i].box->x);
  }
  std::vector<std::int64_t> strings;
  EXPECT_TRUE(ForEachPackedString(rows[1].strings, [&](std::int64_t id) { strings.push_back(id); }));
  EXPECT_EQ(strings, (std::vector<std::int64_t>{5, 6}));
  // Only the outer brackets go; each place keeps its own.
  EXPECT_EQ(PackedElements(rows[1].places), "[1024,-1024,2048,6],[1025,-1025,2050,5,1025,1,2,3]");
}

// A row's strings are each of its texts' once, ascending, whatever their
// order, repeats and values; its places keep every value whole, the widest
// included.
TEST(CatalogueTexts, RowStringsAreEachDistinctIdOnceAscending) {
  struct Case {
    const char* what;
    std::vector<std::int64_t> ids;
  };
  std::vector<std::int64_t> descending, everyThird;
  // Exactly kTextsPerPart ids, which must still make one row: a part that is just full is not
  // followed by an empty one. Multiples of 4096 agree in their low 12 bits.
  for (std::int64_t i = kTextsPerPart; i > 0; --i) descending.push_back(i * 4096);  // many sharing slots
  for (std::size_t i = 0; i < kTextsPerPart; ++i) everyThird.push_back(static_cast<std::int64_t>(i % 3) - 1);
  const std::vector<Case> cases = {
      {"all distinct, descending", descending},
      {"three, repeated", everyThird},
      {"the widest", {INT64_MAX, INT64_MIN, 0, INT64_MAX, -1, INT64_MIN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Row> rows;
    CatalogueTextPacker packer(0, 0, [&](const std::string& places, const std::string& strings) {
      rows.push_back({places, strings});
    });
    for (const std::int64_t id : c.ids) packer.Add({INT32_MIN, INT32_MAX, INT32_MIN, id, IndexTextBox{INT32_MIN, INT32_MAX, -1, 0}}, "T");
    packer.Finish();
    ASSERT_EQ(rows.size(), 1u);
    // Worked out separately by sorting and dropping repeats: the six widest ids become INT64_MIN,
    // -1, 0, INT64_MAX.
    std::vector<std::int64_t> expected = c.ids, listed;
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    ASSERT_TRUE(ForEachPackedString(rows[0].strings, [&](std::int64_t id) { listed.push_back(id); }));
    EXPECT_EQ(listed, expected);
    std::vector<CatalogueText> back;
    ASSERT_TRUE(ForEachPackedText(rows[0].places, [&](const CatalogueText& t) { back.push_back(t); }));
    ASSERT_EQ(back.size(), c.ids.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
      // The places keep arrival order and repeats; only the strings array is sorted and made
      // distinct.
      EXPECT_EQ(back[i].string, c.ids[i]);
      EXPECT_EQ(back[i].record, INT32_MIN);
      EXPECT_EQ(back[i].y, INT32_MIN);
      ASSERT_TRUE(back[i].box);
      EXPECT_EQ(back[i].box->y, INT32_MAX);
    }
  }
}

// Squared distances from the corner (1000, 800) give the order: NEAR 5,000, DWG 4711 20,000, both
// MID texts 180,000, FAR 282,500. FAR lies in the quarter too but comes fifth, so it is dropped.
TEST(CatalogueTexts, TitleIsTheFourNearestTheCornerInItsQuarterThatAreNotBlank) {
  CatalogueTextPacker packer(1000, 800, [](const std::string&, const std::string&) {});
  packer.Add({1, 990, 790, 9, std::nullopt}, "  \t ");     // nearest, but blank
  packer.Add({2, 900, 700, 5, std::nullopt}, " DWG 4711 ");  // trimmed
  packer.Add({3, 10, 10, 6, std::nullopt}, "OUTSIDE");      // not in the quarter
  packer.Add({4, 1001, 800, 7, std::nullopt}, "PAST");      // off the sheet
  packer.Add({5, 600, 450, 8, std::nullopt}, "FAR");
  packer.Add({6, 700, 500, 4, std::nullopt}, "MID");
  // The tie is settled by string id, 3 before 4, not by record, where 7 comes after 6.
  packer.Add({7, 700, 500, 3, std::nullopt}, "MID, LOWER ID");  // as near: the lower id first
  packer.Add({8, 950, 750, 2, std::nullopt}, "NEAR");
  EXPECT_EQ(packer.Title(), (std::vector<std::string>{"NEAR", "DWG 4711", "MID, LOWER ID", "MID"}));
  // A sheet of 0 by 0 gives no title, even for a text lying exactly on its corner.
  CatalogueTextPacker noSheet(0, 0, [](const std::string&, const std::string&) {});
  noSheet.Add({1, 0, 0, 1, std::nullopt}, "A");
  EXPECT_TRUE(noSheet.Title().empty());
}

TEST(CatalogueTexts, RowsOfAnotherFormAreRefused) {
  // Places of three, five or nine numbers fail, as do a trailing comma, text after the array, a
  // quoted number, and a record too large for 32 bits.
  for (const char* places : {"", "[", "[[1,2,3]]", "[[1,2,3,4,5]]", "[[1,2,3,4],]", "[[1,2,3,4]] x", "{}",
                             "[[1,2,3,\"4\"]]", "[[99999999999,2,3,4]]", "[[1,2,3,4,5,6,7,8,9]]"}) {
    EXPECT_FALSE(ForEachPackedText(places, [](const CatalogueText&) {})) << places;
  }
  // An empty array is well formed: it succeeds without calling back.
  EXPECT_TRUE(ForEachPackedText("[]", [](const CatalogueText&) { ADD_FAILURE(); }));
  EXPECT_TRUE(ForEachPackedText(" [ [1, 2, 3, 4] ] ", [](const CatalogueText&) {}));
  for (const char* strings : {"", "[1,", "[1 2]", "1", "[1.5]"}) {
    EXPECT_FALSE(ForEachPackedString(strings, [](std::int64_t) {})) << strings;
  }
}

}  // namespace
}  // namespace dwg
