/*
 * Feeds 16-byte chunks to the text assembler and to AppendTextChunk and compares the resulting
 * text with the expected one. MakeChunk and ChunksOf turn strings into zero-padded chunks.
 * Assemble runs a list of chunks through a fresh assembler, so the same input can be checked in
 * both modes with no state left over.
 */
#include "scanner/text_assembly.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dwg {
namespace {

using Chunk = std::array<std::uint8_t, 16>;

// `bytes` must hold at most 16 characters, as std::copy does not check the room in the chunk. A
// shorter string leaves zeros after it.
Chunk MakeChunk(const std::string& bytes) {
  Chunk chunk{};
  std::copy(bytes.begin(), bytes.end(), chunk.begin());
  return chunk;
}

std::string Assemble(TextAssembly assembly, const std::vector<Chunk>& chunks) {
  TextAssembler text(assembly);
  for (const Chunk& chunk : chunks) text.Append(chunk);
  return text.Text();
}

std::vector<Chunk> ChunksOf(const std::string& text) {
  std::vector<Chunk> chunks;
  for (std::size_t i = 0; i < text.size(); i += 16) chunks.push_back(MakeChunk(text.substr(i, 16)));
  return chunks;
}

TEST(TextAssembly, AZeroByteEndsTheChunkNotTheText) {
  // The explicit length 8 carries the embedded zero and the CDxyz after it into the chunk; built
  // from the bare literal, the string would end at AB.
  const std::vector<Chunk> chunks = {MakeChunk(std::string("AB\0CDxyz", 8)), MakeChunk("EF")};
  EXPECT_EQ(Assemble(TextAssembly::PrintableLimited, chunks), "ABEF");
  EXPECT_EQ(Assemble(TextAssembly::RawBytes, chunks), "ABEF");
}

TEST(TextAssembly, AFullChunkContributesAllSixteenBytes) {
  const std::string sixteen = "0123456789ABCDEF";
  EXPECT_EQ(Assemble(TextAssembly::RawBytes, {MakeChunk(sixteen), MakeChunk("G")}), sixteen + "G");
}

TEST(TextAssembly, ReaderBuildKeepsTheFirst255CharactersConverterBuildAll) {
  std::string text;
  for (int i = 0; i < 300; ++i) text.push_back(static_cast<char>('!' + i % 90));
  const auto chunks = ChunksOf(text);  // 19 chunks, the last one partly filled
  EXPECT_EQ(Assemble(TextAssembly::PrintableLimited, chunks), text.substr(0, 255));
  EXPECT_EQ(Assemble(TextAssembly::RawBytes, chunks), text);
}

TEST(TextAssembly, ReaderBuildReplacesUnprintableBytesConverterBuildKeepsThem) {
  // The literal is split after \xE9 because a hex escape takes every hex digit that follows, and c
  // is one.
  const std::string bytes = "a\tb\xE9" "c\x1F\x7F\x7E\x20\xFF";
  const std::vector<Chunk> chunks = {MakeChunk(bytes)};
  EXPECT_EQ(Assemble(TextAssembly::PrintableLimited, chunks), "a?b?c??~ ?");
  EXPECT_EQ(Assemble(TextAssembly::RawBytes, chunks), bytes);
}

TEST(AppendTextChunk, StopsStoringAt255AndKeepsTheBufferTerminated) {
  TextBuffer buffer{};
  const Chunk full = MakeChunk("abcdefghijklmnop");
  for (int i = 0; i < 20; ++i) AppendTextChunk(buffer, full);  // 320 characters offered
  EXPECT_EQ(buffer[255], '\0');
  EXPECT_EQ(buffer[254], 'o');  // the 255th character: 254 % 16 == 14
  EXPECT_EQ(std::string(buffer.data()).size(), 255u);
}

}  // namespace
}  // namespace dwg
