#pragma once

// A drawing's record log read again from the drawing's file as its lines are
// asked for, never kept as text: a log line is a function of its record's
// bytes alone, so a record's lines formatted again are the scan's. What is
// kept is where each record begins in the file and in the log (8 bytes a
// record, heard during the scan), and the scan's file, open.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "memory/spillable.h"
#include "scanner/byte_lines.h"
#include "scanner/byte_sink.h"
#include "scanner/drawing_file_reader.h"
#include "scanner/log_lines.h"
#include "scanner/scan_listener.h"
#include "scanner/text_assembly.h"

namespace dwg {

// Where each record of the scan begins, in the file and in its log.
class RecordLogIndex final : public ScanListener {
 public:
  void ScanStarted(const std::string&) override;
  void RecordEnded(const RecordExtent& extent, std::int32_t recordIndex) override;

  // False where a place does not fit the index (a file past 64 GiB, a log
  // of more than 2^32 lines, records out of order): keep the log's text.
  bool Usable() const { return usable_; }
  // Handed to `file` (see memory/spillable.h), for a log kept while another fills.
  void MoveTo(SpillFile& file) const { file.Move(starts_); }

 private:
  friend class RecordLogFile;
  struct Start {
    std::uint32_t block;  ///< the record's offset in blocks of 16 bytes
    std::uint32_t line;   ///< its first line of the log
  };
  SpillableVector<Start> starts_;
  std::uint64_t lastEnd_ = 0;  ///< where the last record's bytes end in the file
  bool usable_ = true;
};

// The log of one scanned drawing, read from its file. Not for use by two
// threads at once.
class RecordLogFile final : public LogLines {
 public:
  // Reads the lines from `file`, the scan's (ScanDrawingFile's `kept`),
  // named `fileName` in what it says. `scanned`: the scan's log, counted or
  // drained (its lines and its longest). Throws a Failure "Cannot open file"
  // where there is no file kept or the index is not usable. A file changed
  // since the scan opened it (its size or time) gives no line at all.
  //
  // On a network file system (NFS, SMB, FUSE such as sshfs), where another
  // machine's change may not show in the size or time for a while, the file
  // is read once more into a private copy by `copy` (given the descriptor
  // and the size; it returns the copy's descriptor, or -1 to read the file
  // itself) and the lines are read from that.
  using PrivateCopy = int (*)(int fd, std::size_t size);
  RecordLogFile(const std::string& fileName, KeptDrawingFile file, RecordLogIndex index, const ByteLines& scanned,
                TextAssembly assembly, PrivateCopy copy = nullptr);
  // Whether the lines are read from a private copy.
  bool Private() const { return private_; }
  RecordLogFile(const RecordLogFile&) = delete;
  RecordLogFile& operator=(const RecordLogFile&) = delete;

  std::uint64_t size() const override { return totalLines_; }
  // Empty where the file cannot be read or has changed (size, modification
  // time) since it was opened: its lines would no longer be the scan's.
  std::string_view Line(std::uint64_t line) const override;
  // Throws "Cannot read file" where Line would give an empty line.
  void Write(ByteSink& sink) const override;
  std::optional<std::uint64_t> LongestLine() const override { return longestLine_; }
  std::size_t LongestBytes() const override { return longestBytes_; }
  std::optional<Failure> Problem() const override { return problem_; }
  // Whether the file has changed since it was opened (as a read checks).
  bool Changed() const;
  void MoveTo(SpillFile& file) const { index_.MoveTo(file); }

 private:
  void Format(std::size_t record) const;  // its lines into formatted_
  void Read(std::uint64_t offset, std::size_t length) const;  // into piece_, as far as the file goes
  std::uint64_t RecordOffset(std::size_t record) const;
  std::uint64_t RecordEnd(std::size_t record) const;

  std::string fileName_;
  KeptDrawingFile file_;
  std::uint64_t size_ = 0;
  RecordLogIndex index_;
  std::uint64_t totalLines_;
  std::optional<std::uint64_t> longestLine_;
  std::size_t longestBytes_;
  TextAssembly assembly_;
  ByteLines header_;  ///< the header dump's lines
  // What was last read and formatted: a cache, whatever a const call does.
  mutable std::string piece_;  ///< file bytes from pieceOffset_
  mutable std::uint64_t pieceOffset_ = 0;
  mutable ByteLines formatted_;  ///< the lines of record formattedRecord_
  mutable std::size_t formattedRecord_ = static_cast<std::size_t>(-1);
  mutable std::optional<Failure> problem_;
  bool private_ = false;
};

}  // namespace dwg
