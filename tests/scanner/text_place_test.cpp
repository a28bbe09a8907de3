#include "scanner/text_place.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>

namespace dwg {
namespace {

// Texts past 4 GiB of text bytes keep their own places: a sparse buffer of
// 5 GiB (only the pages touched take memory) holds a text at its end.
TEST(TextPlace, TextsPastFourGibibytesAreFoundAtTheirOwnPlace) {
  constexpr std::uint64_t kBytes = std::uint64_t{5} << 30;
  void* memory = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (memory == MAP_FAILED) GTEST_SKIP() << "no 5 GiB of address space";
  char* bytes = static_cast<char*>(memory);
  const std::uint64_t far = kBytes - 4096 + 7;  // past 2^32: a 32-bit offset would wrap to an earlier text's
  std::memcpy(bytes + far, "FAR", 3);
  std::memcpy(bytes + (far - (std::uint64_t{1} << 32)), "NEAR", 4);
  const std::string_view texts(bytes, kBytes);
  const TextPlace place = TextPlace::At(far, 3);
  EXPECT_EQ(place.Begin(), far);
  EXPECT_EQ(place.Length(), 3u);
  EXPECT_EQ(place.In(texts), "FAR");
  EXPECT_EQ(TextPlace::At(far & 0xFFFFFFFF, 4).In(texts), "NEAR");  // what a 32-bit offset read instead
  EXPECT_EQ(TextPlace::At(0, 0).In(texts), "");
  EXPECT_EQ(TextPlace::At(TextPlace::kMaxBegin, TextPlace::kMaxLength).Begin(), TextPlace::kMaxBegin);
  EXPECT_EQ(TextPlace::At(TextPlace::kMaxBegin, TextPlace::kMaxLength).Length(), TextPlace::kMaxLength);
  EXPECT_THROW(TextPlace::At(TextPlace::kMaxBegin + 1, 0), std::length_error);
  EXPECT_THROW(TextPlace::At(0, TextPlace::kMaxLength + 1), std::length_error);
  ::munmap(memory, kBytes);
}

}  // namespace
}  // namespace dwg
