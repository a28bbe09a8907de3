/*
 * Turns a drawing's bytes into log lines and listener calls in one forward pass. A file or a span
 * in memory is put behind a DrawingFileReader; ScanDrawing reads the header from it, then lets one
 * RecordScanner take record after record until the bytes run out. The listener hears ScanStarted,
 * SheetDecoded, then for each record its decoded call followed by RecordEnded, and last
 * ScanFinished. A read that throws ends the scan without ScanFinished.
 */
#include "scanner/drawing_scanner.h"

#include <filesystem>

#include "scanner/failure.h"
#include "scanner/drawing_file_reader.h"
#include "scanner/record_decoder.h"
#include "scanner/record_log_format.h"

namespace dwg {
namespace {

using namespace layout;

// Holds references only, so reader, log and listener must outlive it. Each kind's method consumes
// the record's blocks, then logs, then calls the listener, which therefore finds the record's
// lines already counted in the log.
class RecordScanner {
 public:
  RecordScanner(DrawingFileReader& file, TextAssembly assembly, RecordLog& log,
                ScanListener& listener)
      : file_(file), assembly_(assembly), log_(log), listener_(listener) {}

  // Call only after AtEnd() returned false: that call also loads the piece PeekByte looks into.
  void ScanRecord(std::int32_t recordIndex) {
    RecordExtent extent;
    extent.offset = file_.Position();
    // TotalLines() and not size(), so that the number holds when the log drains or only counts its
    // lines.
    extent.firstLogLine = log_.TotalLines();
    const std::uint8_t kind = file_.PeekByte();
    switch (kind) {
      case kLineKind:
        ScanLine(recordIndex);
        break;
      case kComponentKind:
        ScanComponent(recordIndex);
        break;
      case kTextKind:
        ScanText(recordIndex);
        break;
      default:
        ScanOther(recordIndex);
        break;
    }
    // After a line or other record blockCount_ still holds an earlier record's value, so the kind
    // must decide whether it counts.
    extent.length = RecordBlockCount(kind, blockCount_) * kBlockSize;
    // Position moves only by bytes the file had, not by the zeros filled in. A text claiming 3
    // blocks is 48 bytes long; if the file ends 20 bytes into it, 28 are missing.
    extent.missingBytes = extent.length - (file_.Position() - extent.offset);
    listener_.RecordEnded(extent, recordIndex);
  }

 private:
  BlockBytes ReadBlock() {
    BlockBytes block;
    file_.Read(block);
    return block;
  }

  // The blocks after a record's first ones; blocks wholly past the end of the
  // file contribute nothing.
  template <typename PerBlock>
  void ReadFurtherBlocks(std::size_t count, PerBlock&& perBlock) {
    // A block the file has only in part is still passed on, padded with zeros to 16 bytes.
    for (std::size_t i = 0; i < count && !file_.AtEnd(); ++i) perBlock(ReadBlock());
  }

  void ScanLine(std::int32_t recordIndex) {
    const LineRecord record = DecodeLineRecord(ReadBlock());
    AppendLineRecordLog(record, log_);
    listener_.LineDecoded(record, recordIndex);
  }

  void ScanComponent(std::int32_t recordIndex) {
    ComponentRecord record = DecodeComponentRecord(ReadBlock());
    blockCount_ = static_cast<std::uint8_t>(record.BlockCount);
    const std::size_t blocks = RecordBlockCount(kComponentKind, blockCount_);
    // The count is at least 1, so the subtraction cannot wrap; likewise the 2 in ScanText.
    ReadFurtherBlocks(blocks - 1, [&](const BlockBytes& block) {
      record.ExtraBlocks.insert(record.ExtraBlocks.end(), block.begin(), block.end());
    });
    AppendComponentRecordLog(record, log_);
    listener_.ComponentDecoded(record, recordIndex);
  }

  void ScanText(std::int32_t recordIndex) {
    const BlockBytes first = ReadBlock();
    const BlockBytes firstChunk = ReadBlock();
    TextRecord record = DecodeTextRecordFields(first);
    // One assembler serves every text, so the previous text's state must go first.
    text_.Reset();
    text_.Append(firstChunk);
    blockCount_ = static_cast<std::uint8_t>(record.BlockCount);
    const std::size_t blocks = RecordBlockCount(kTextKind, blockCount_);
    ReadFurtherBlocks(blocks - 2, [&](const BlockBytes& chunk) { text_.Append(chunk); });
    record.TextAltered = text_.Altered();
    if (record.TextAltered) record.SourceText = text_.Source();
    record.Text = text_.TakeText();
    AppendTextRecordLog(record, log_);
    listener_.TextDecoded(record, recordIndex);
  }

  void ScanOther(std::int32_t recordIndex) {
    const OtherRecord record = DecodeOtherRecord(ReadBlock());
    AppendOtherRecordLog(record, log_);
    listener_.OtherDecoded(record, recordIndex);
  }

  DrawingFileReader& file_;
  TextAssembly assembly_;
  // Must stay declared after assembly_, from which it is initialised.
  TextAssembler text_{assembly_};  ///< the text being read
  std::uint8_t blockCount_ = 0;  ///< of the record being read, where its kind has one
  RecordLog& log_;
  ScanListener& listener_;
};

// A record of 16 bytes gives at most two lines of about 40 bytes each: room
// for that up front spares copying a log of millions of lines as it grows.
void ReserveLogFor(std::uintmax_t size, RecordLog& log) {
  if (size > (std::uintmax_t{1} << 32)) return;
  // 1600 bytes, for example, reserve 6720 bytes and 280 lines.
  log.Reserve(80 * 24 + size * 3, 80 + size / 8);
}

void ScanDrawing(DrawingFileReader& file, TextAssembly assembly, RecordLog& log, ScanListener& listener) {
  HeaderBytes header;
  // A short or empty file leaves zeros here, so the dump and SheetDecoded happen even then.
  file.Read(header);
  AppendHeaderDump(header, log);
  listener.SheetDecoded(DecodeSheetSize(header));

  RecordScanner records(file, assembly, log, listener);
  // Counts every record of every kind; wraps rather than overflows past 2^31 records.
  for (std::uint32_t recordIndex = 0; !file.AtEnd(); ++recordIndex) {
    records.ScanRecord(static_cast<std::int32_t>(recordIndex));
  }
  listener.ScanFinished(file.Position());
}

}  // namespace

void AppendRecordLog(std::span<const std::uint8_t> record, TextAssembly assembly, RecordLog& log) {
  DrawingFileReader file(record);
  ScanListener nobody;
  RecordScanner scanner(file, assembly, log, nobody);
  // Reads one record at most; an empty span adds no lines.
  if (!file.AtEnd()) scanner.ScanRecord(0);
}

void AppendHeaderLog(std::span<const std::uint8_t> header, RecordLog& log) {
  DrawingFileReader file(header);
  HeaderBytes bytes;
  file.Read(bytes);
  AppendHeaderDump(bytes, log);
}

bool NamesAFile(const std::string& fileName) {
  if (fileName.empty()) return false;
  // With an error code, status() reports failure instead of throwing; a path that cannot be
  // examined counts as not there.
  std::error_code error;
  const auto status = std::filesystem::status(fileName, error);
  return !error && std::filesystem::exists(status);  // a folder is there, though it cannot be opened as a drawing
}

bool ScanDrawingFile(const std::string& fileName, TextAssembly assembly, RecordLog& log, ScanListener& listener,
                     std::optional<FileStamp>* opened, KeptDrawingFile* kept) {
  if (!NamesAFile(fileName)) return false;

  log.Clear();
  listener.ScanStarted(fileName);
  DrawingFileReader file(fileName);
  if (opened) *opened = file.Stamp();
  // The kept descriptor is a duplicate and shares its file offset with the reader's: a plain read
  // through it during the scan would move the scan's place.
  if (kept) *kept = file.Keep();
  ReserveLogFor(file.SizeAtOpen(), log);
  ScanDrawing(file, assembly, log, listener);
  return true;
}

void ScanDrawingBytes(std::span<const std::uint8_t> bytes, const std::string& name, TextAssembly assembly,
                      RecordLog& log, ScanListener& listener) {
  log.Clear();
  listener.ScanStarted(name);
  DrawingFileReader file(bytes);
  ReserveLogFor(bytes.size(), log);
  ScanDrawing(file, assembly, log, listener);
}

}  // namespace dwg
