#pragma once

// A drawing's texts for the index, kept as the scan hands them over (place,
// height, record, bytes as the build assembled them) and read back once the
// scan is done, a text at a time, so that a drawing converted for the index
// never keeps its elements and the run's memory stays flat with the
// drawing's size. Past a little memory they go, as the PADS file's line
// pieces do, to a file with no name in $TMPDIR or /tmp; where no such file
// can be made, or a write to it fails (a full or read-only /tmp), the texts
// from then on stay in memory: never lost, only no longer spared from memory.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "converter/index_entry.h"
#include "scanner/scan_listener.h"

namespace dwg {

class IndexTextSpool final : public ScanListener {
 public:
  // Past this many bytes in memory, the texts go to the file.
  explicit IndexTextSpool(std::size_t inMemory = std::size_t{4} << 20) : inMemory_(inMemory) {}
  ~IndexTextSpool() override;
  IndexTextSpool(const IndexTextSpool&) = delete;
  IndexTextSpool& operator=(const IndexTextSpool&) = delete;

  void ScanStarted(const std::string&) override;
  void TextDecoded(const TextRecord& record, std::int32_t recordIndex) override;

  // Each text's box from `boxOf(x, y, height, bytes)`, kept with it; once
  // the scan is done and before its picture goes.
  void FillBoxes(const std::function<std::optional<IndexTextBox>(std::int32_t, std::int32_t, std::int32_t,
                                                                 std::string_view)>& boxOf);
  // Every text in the order the scan gave them.
  void ForEach(const std::function<void(const IndexText&)>& each);

  bool OnDisk() const { return onDisk_ != 0; }  ///< some of the texts are in the file

 private:
  struct Head;  // a text's numbers, before its bytes
  // Reads (or rewrites) every text from the first, those in the file, then those in memory.
  void Walk(const std::function<void(Head&, std::string&, bool& changed)>& each);

  std::size_t inMemory_;
  int fd_ = -1;
  bool fileTakes_ = true;   ///< no file yet, or one that takes every write so far
  std::size_t onDisk_ = 0;  ///< bytes of whole texts in the file, before those in memory
  std::string memory_;      ///< after those on disk
};

}  // namespace dwg
