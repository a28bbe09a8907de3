#include "scanner/record_log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "scanner/drawing_layout.h"
#include "scanner/drawing_scanner.h"
#include "scanner/failure.h"

namespace dwg {

namespace {

// Read ahead of a record, so that lines asked for one after another (a
// screen of them, a search, a save) cost a read a piece, not one a record.
constexpr std::size_t kPieceBytes = std::size_t{1} << 18;

// A file system where another machine (or a user-space server) keeps the
// file, whose changes need not show here at once.
bool OnNetwork(int fd) {
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x65735546UL:  // FUSE (sshfs and its kind)
    case 0x01021997UL:  // 9P
    case 0x00C36400UL:  // Ceph
    case 0x5346414FUL:  // AFS
      return true;
    default:
      return false;
  }
}

}  // namespace

void RecordLogIndex::ScanStarted(const std::string&) {
  starts_.clear();
  lastEnd_ = 0;
  usable_ = true;
}

void RecordLogIndex::RecordEnded(const RecordExtent& extent, std::int32_t) {
  if (!usable_) return;
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint32_t>::max();
  const std::uint64_t block = extent.offset / layout::kBlockSize;
  // Records follow each other, each a whole number of blocks from the start.
  const bool fits = extent.offset % layout::kBlockSize == 0 && block <= kMost && extent.firstLogLine <= kMost &&
                    (starts_.empty() || (block > starts_.back().block && extent.firstLogLine >= starts_.back().line));
  if (!fits) {
    usable_ = false;
    starts_.clear();
    starts_.shrink_to_fit();
    return;
  }
  starts_.push_back({static_cast<std::uint32_t>(block), static_cast<std::uint32_t>(extent.firstLogLine)});
  lastEnd_ = extent.offset + (extent.length - std::min(extent.length, extent.missingBytes));
}

RecordLogFile::RecordLogFile(const std::string& fileName, KeptDrawingFile file, RecordLogIndex index,
                             const ByteLines& scanned, TextAssembly assembly, PrivateCopy copy)
    : fileName_(fileName),
      file_(std::move(file)),
      size_(file_.Size()),
      index_(std::move(index)),
      totalLines_(scanned.TotalLines()),
      longestLine_(scanned.TotalLines() ? scanned.LongestLine() : std::nullopt),
      longestBytes_(scanned.TotalLines() ? scanned.LongestBytes() : 0),
      assembly_(assembly) {
  if (file_.Descriptor() < 0 || !index_.Usable()) throw CannotOpenFile(fileName_, 0);
  if (copy && OnNetwork(file_.Descriptor()) && !file_.Changed()) {
    const int copied = copy(file_.Descriptor(), static_cast<std::size_t>(size_));
    if (copied >= 0) {
      struct stat status {};
      // The copy is the scan's bytes only where the file did not change meanwhile.
      if (!file_.Changed() && ::fstat(copied, &status) == 0) {
        file_ = KeptDrawingFile(copied, size_, status.st_mtim);  // the file itself closed
        private_ = true;
      } else {
        ::close(copied);
      }
    }
  }
  // The header's lines are few and always near: made once.
  try {
    Read(0, layout::kHeaderSize);
    const std::size_t have = std::min(piece_.size(), layout::kHeaderSize);
    AppendHeaderLog({reinterpret_cast<const std::uint8_t*>(piece_.data()), have}, header_);
  } catch (const Failure& failure) {  // changed, or unreadable: no line of it is the scan's
    problem_ = failure;
  }
}

bool RecordLogFile::Changed() const { return file_.Changed(); }

std::uint64_t RecordLogFile::RecordOffset(std::size_t record) const {
  return std::uint64_t{index_.starts_[record].block} * layout::kBlockSize;
}

std::uint64_t RecordLogFile::RecordEnd(std::size_t record) const {
  // The last record ends where the scan stopped reading it (a file cut
  // short, or one the scan could read no further).
  return record + 1 < index_.starts_.size() ? RecordOffset(record + 1) : std::min(index_.lastEnd_, size_);
}

void RecordLogFile::Read(std::uint64_t offset, std::size_t length) const {
  if (Changed()) throw Failure(FailureKind::DrawingChanged, fileName_);
  // Bytes up to `want` from `at`; the error number of a failed read, or 0.
  const auto readUpTo = [&](std::uint64_t at, std::size_t want) {
    piece_.resize(want);
    pieceOffset_ = at;
    std::size_t got = 0;
    while (got < want) {
      const ssize_t n = ::pread(file_.Descriptor(), piece_.data() + got, want - got, static_cast<off_t>(at + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        piece_.clear();
        return errno;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    piece_.resize(got);
    return 0;
  };
  // Lines asked for going back (a search up, a screen scrolled up) get the
  // piece that ends with the record; going on, the one that begins with it.
  const std::uint64_t end = offset + length;
  const bool back = offset < pieceOffset_ && length < kPieceBytes;
  const std::uint64_t at = back ? (end > kPieceBytes ? end - kPieceBytes : 0) : offset;
  int error = readUpTo(at, static_cast<std::size_t>(std::max<std::uint64_t>(end - at, kPieceBytes)));
  // Past a place the file cannot be read (where the scan stopped) the
  // piece around it fails: then the record alone.
  if (error != 0) error = readUpTo(offset, length);
  if (error != 0) throw CannotReadFile(fileName_, error);
  // A change during the read: these may be the new bytes.
  if (Changed()) {
    piece_.clear();
    throw Failure(FailureKind::DrawingChanged, fileName_);
  }
}

void RecordLogFile::Format(std::size_t record) const {
  if (record == formattedRecord_) return;
  const std::uint64_t offset = RecordOffset(record), end = RecordEnd(record);
  // A record past the file's end (a file that shrank since) is none of the scan's.
  if (end < offset || end > size_) throw Failure(FailureKind::DrawingChanged, fileName_);
  const auto length = static_cast<std::size_t>(end - offset);
  if (offset < pieceOffset_ || end > pieceOffset_ + piece_.size()) Read(offset, length);
  formatted_.Clear();
  formattedRecord_ = static_cast<std::size_t>(-1);
  if (offset < pieceOffset_ || end > pieceOffset_ + piece_.size()) {
    throw Failure(FailureKind::DrawingChanged, fileName_);  // shorter now than the scan read it
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(piece_.data()) + (offset - pieceOffset_);
  AppendRecordLog({bytes, length}, assembly_, formatted_);
  formattedRecord_ = record;
}

std::string_view RecordLogFile::Line(std::uint64_t line) const {
  if (line >= totalLines_) return {};
  const auto& starts = index_.starts_;
  if (starts.empty() || line < starts.front().line) return line < header_.size() ? header_[line] : std::string_view();
  // The last record that begins at or before the line.
  const auto after = std::upper_bound(starts.begin(), starts.end(), line,
                                      [](std::uint64_t l, const RecordLogIndex::Start& s) { return l < s.line; });
  const std::size_t record = static_cast<std::size_t>(after - starts.begin()) - 1;
  try {
    Format(record);
  } catch (const Failure& failure) {
    if (!problem_) problem_ = failure;
    return {};
  } catch (...) {  // no memory for a record's lines: an empty line, said
    if (!problem_) problem_ = CannotReadFile(fileName_, ENOMEM);
    return {};
  }
  const std::uint64_t within = line - starts[record].line;
  return within < formatted_.size() ? formatted_[within] : std::string_view();
}

void RecordLogFile::Write(ByteSink& sink) const {
  if (problem_) throw *problem_;
  sink.Write(header_.TextWithLineEnds());
  for (std::size_t record = 0; record < index_.starts_.size(); ++record) {
    Format(record);
    sink.Write(formatted_.TextWithLineEnds());
  }
}

}  // namespace dwg
