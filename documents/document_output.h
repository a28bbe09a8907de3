#pragma once

#include <QIODevice>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "scanner/byte_sink.h"
#include "scanner/failure.h"

namespace dwg {

// A picture file's bytes on their way to a sink: gathered into large writes
// and counted (a PDF names its objects by offset). What the sink throws is
// kept, never thrown through Qt, which draws and encodes in between; later
// bytes are dropped and ThrowIfFailed() throws it once the picture is done.
class DocumentOutput {
 public:
  explicit DocumentOutput(ByteSink& sink) : sink_(sink) {}
  DocumentOutput(const DocumentOutput&) = delete;
  DocumentOutput& operator=(const DocumentOutput&) = delete;

  void Write(std::string_view bytes);
  DocumentOutput& operator<<(std::string_view bytes) {
    Write(bytes);
    return *this;
  }
  DocumentOutput& operator<<(char c) {
    Write(std::string_view(&c, 1));
    return *this;
  }
  void Flush();
  // Bytes written so far, those still gathered included.
  std::uint64_t Offset() const { return offset_; }
  bool Failed() const { return fault_ != Fault::None; }
  // The writer could not encode what it was given (a compressor that would
  // not start): the picture fails as a failed write does.
  // `outOfMemory`: for want of memory (zlib's Z_MEM_ERROR), which the
  // failure carries as ENOMEM for a batch to try the drawing again alone.
  void FailEncoding(bool outOfMemory = false) {
    if (fault_ != Fault::None) return;
    fault_ = Fault::Encoding;
    encodingOutOfMemory_ = outOfMemory;
  }
  // The writer had no memory for what it needed (an image Qt made null):
  // the picture fails with std::bad_alloc, as a write without memory does.
  void FailOutOfMemory() {
    if (fault_ == Fault::None) fault_ = Fault::OutOfMemory;
  }
  // Once the picture is done: throws the first failure, what writing raised,
  // std::bad_alloc where memory ran out, or "Cannot encode picture
  // <pictureName>".
  void ThrowIfFailed(const std::string& pictureName) const;

 private:
  ByteSink& sink_;
  std::string buffer_;
  std::uint64_t offset_ = 0;
  // The first failure, after which nothing more is written: kept, as Qt's
  // writers call us where nothing may be thrown, and thrown once the picture
  // is done.
  enum class Fault : std::uint8_t { None, Write, OutOfMemory, Encoding };
  Fault fault_ = Fault::None;
  std::optional<Failure> writeFailure_;  ///< with Fault::Write
  bool encodingOutOfMemory_ = false;     ///< with Fault::Encoding
};

// Qt's writers (the PNG encoder) writing into a DocumentOutput.
class OutputDevice final : public QIODevice {
 public:
  explicit OutputDevice(DocumentOutput& output) : output_(output) { open(QIODevice::WriteOnly); }
  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override;

 private:
  DocumentOutput& output_;
};

// A number as a document writes it: fixed point (PDF has no exponents), at
// most six decimals (Qt places glyphs in 64ths of a pixel), no trailing zeros.
void AppendNumber(std::string& out, double value);
std::string Number(double value);

}  // namespace dwg
