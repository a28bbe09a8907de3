#pragma once

// A drawing's texts for the index, kept as the scan hands them over (place,
// height, record, bytes as the build assembled them) and read back once the
// scan is done, a text at a time: in memory while they are few, past that in
// a file with no name in the folder its outputs go to (where they would
// need the room anyway; a system that makes no such file keeps them in
// memory), so that a drawing converted for the index never keeps its
// elements and the run's memory stays flat with the drawing's size.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "converter/index_entry.h"
#include "scanner/failure.h"
#include "scanner/scan_listener.h"

namespace dwg {

class IndexTextSpool final : public ScanListener {
 public:
  // Past this many bytes, the texts go to a temporary file.
  explicit IndexTextSpool(std::string folder, std::size_t inMemory = std::size_t{4} << 20)
      : folder_(std::move(folder)), inMemory_(inMemory) {}

  void ScanStarted(const std::string&) override;
  void TextDecoded(const TextRecord& record, std::int32_t recordIndex) override;

  // Each text's box from `boxOf(x, y, height, bytes)`, kept with it; once
  // the scan is done and before its picture goes.
  void FillBoxes(const std::function<std::optional<IndexTextBox>(std::int32_t, std::int32_t, std::int32_t,
                                                                 std::string_view)>& boxOf);
  // Every text in the order the scan gave them.
  void ForEach(const std::function<void(const IndexText&)>& each);

  std::uint64_t Count() const { return count_; }
  bool InFile() const { return file_ != nullptr; }

 private:
  struct Head;  // a text's numbers, before its bytes
  void Append(const void* bytes, std::size_t size);
  // Reads (or rewrites) the spool from its start, a text at a time.
  void Walk(const std::function<void(Head&, std::string&, bool& changed)>& each);

  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  [[noreturn]] void Fail(FailureKind kind) const;

  std::string folder_;
  std::size_t inMemory_;
  bool noFile_ = false;  ///< the folder makes no file without a name: all in memory
  std::string memory_;
  std::unique_ptr<std::FILE, Closer> file_;  ///< nameless: gone with the run, whatever ends it
  std::uint64_t count_ = 0;
};

}  // namespace dwg
