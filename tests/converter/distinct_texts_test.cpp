// A drawing's distinct texts: each numbered once, as first seen, however
// many share a slot of the table and however far it grows.

#include "converter/distinct_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dwg {
namespace {

TEST(DistinctTexts, NumbersEachTextOnceAsFirstSeenThroughGrowthAndSharedSlots) {
  DistinctTexts texts;  // the smallest table: it grows many times
  std::vector<std::string> given;
  for (int i = 0; i < 5000; ++i) given.push_back("R" + std::to_string(i));
  given.push_back("");  // the empty text is a text too
  // Every other text hashed alike: they all share one run of slots.
  const auto hashOf = [](const std::string& text, std::size_t i) { return i % 2 ? std::size_t{42} : HashOfText(text); };
  for (std::size_t i = 0; i < given.size(); ++i) EXPECT_EQ(texts.Number(given[i], hashOf(given[i], i)), i);
  ASSERT_EQ(texts.Size(), given.size());
  for (std::size_t i = given.size(); i-- > 0;) {
    EXPECT_EQ(texts.Number(given[i], hashOf(given[i], i)), i) << given[i];
    EXPECT_EQ(texts.Text(static_cast<std::uint32_t>(i)), given[i]);
    EXPECT_EQ(texts.Hash(static_cast<std::uint32_t>(i)), hashOf(given[i], i));
  }
  EXPECT_EQ(texts.Size(), given.size());
  // Bytes past ASCII, and a text that another begins with, are texts of their own.
  EXPECT_EQ(texts.Number("R1\xC3\x9C", HashOfText("R1\xC3\x9C")), given.size());
  EXPECT_EQ(texts.Number("R", HashOfText("R")), given.size() + 1);
}

}  // namespace
}  // namespace dwg
