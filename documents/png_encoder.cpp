/*
 * Encodes an image as a PNG in two passes over its pixels: the first collects the colours, the
 * second writes rows of palette indexes, or of RGB bytes when there are too many colours.
 * Compressed rows leave for the sink in chunks as a buffer fills, so the whole file is not held in
 * memory. The format fixes the chunk order: palette and resolution stand between the header and
 * the image data.
 */
#include "documents/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "scanner/failure.h"

namespace dwg {
namespace {

constexpr std::size_t kChunkBytes = 1 << 16;  // IDAT chunks of up to this many bytes

// PNG integers are big-endian: 0x01020304 becomes the bytes 01 02 03 04.
void AppendU32(std::string& out, std::uint32_t value) {
  const char bytes[4] = {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                         static_cast<char>(value)};
  out.append(bytes, 4);
}

// One chunk: length, type, data, and the CRC of type and data.
void WriteChunk(ByteSink& sink, const char (&type)[5], std::string_view data) {
  std::string chunk;
  chunk.reserve(data.size() + 12);
  AppendU32(chunk, static_cast<std::uint32_t>(data.size()));
  chunk.append(type, 4);
  chunk.append(data);
  const auto* crcBytes = reinterpret_cast<const Bytef*>(chunk.data() + 4);
  AppendU32(chunk, static_cast<std::uint32_t>(::crc32(0, crcBytes, static_cast<uInt>(data.size() + 4))));
  sink.Write(chunk);
}

// The image's colours in the order they first appear, or none when it has
// more than 256.
std::vector<QRgb> PaletteOf(const QImage& image) {
  std::vector<QRgb> palette;
  const int width = image.width(), height = image.height();
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    QRgb last = palette.empty() ? 0 : palette.back();
    for (int x = 0; x < width; ++x) {
      // Runs of one colour skip the palette search. The empty check is for the very first pixel,
      // when `last` is a mere placeholder and not yet a known colour.
      if (row[x] == last && !palette.empty()) continue;
      last = row[x];
      bool known = false;
      for (const QRgb colour : palette) known = known || colour == last;
      if (known) continue;
      // A 257th colour ends the scan. Empty can only mean this, as an image with pixels has at
      // least one colour.
      if (palette.size() == 256) return {};
      palette.push_back(last);
    }
  }
  return palette;
}

// Deflates the filtered rows as they are made, into IDAT chunks.
class IdatStream {
 public:
  IdatStream(ByteSink& sink, const std::string& pictureName) : sink_(sink), pictureName_(pictureName) {
    out_.resize(kChunkBytes);  // first: nothing of zlib's to give back if this fails
    if (::deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) {
      throw Failure(FailureKind::CannotEncodePicture, pictureName);
    }
  }
  ~IdatStream() { ::deflateEnd(&z_); }
  IdatStream(const IdatStream&) = delete;
  IdatStream& operator=(const IdatStream&) = delete;

  void Add(const std::string& bytes) { Deflate(bytes, Z_NO_FLUSH); }
  void Finish() { Deflate({}, Z_FINISH); }

 private:
  // Feeds all of `bytes` to zlib and writes a chunk each time the buffer fills. The rest stays
  // buffered for the next call, so chunks need not end where rows do.
  void Deflate(std::string_view bytes, int flush) {
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z_.avail_in = static_cast<uInt>(bytes.size());
    for (;;) {
      z_.next_out = reinterpret_cast<Bytef*>(out_.data() + used_);
      z_.avail_out = static_cast<uInt>(out_.size() - used_);
      const int result = ::deflate(&z_, flush);
      // Z_BUF_ERROR only says that no progress was possible, as when an empty batch is added, so
      // it is let through.
      if (result == Z_STREAM_ERROR) throw Failure(FailureKind::CannotEncodePicture, pictureName_);
      used_ = out_.size() - z_.avail_out;
      if (used_ == out_.size()) WriteOut();
      // Used-up input is not enough to stop: when the buffer was filled to the brim, zlib may hold
      // more output and is called again with the emptied buffer. Finishing goes on until zlib
      // reports the end of the stream.
      if (flush == Z_FINISH ? result == Z_STREAM_END : z_.avail_in == 0 && z_.avail_out != 0) break;
    }
    if (flush == Z_FINISH && used_ > 0) WriteOut();
  }
  void WriteOut() {
    WriteChunk(sink_, "IDAT", std::string_view(out_.data(), used_));
    used_ = 0;
  }

  ByteSink& sink_;
  std::string pictureName_;
  z_stream z_{};
  std::string out_;
  std::size_t used_ = 0;
};

}  // namespace

void WritePng(const QImage& image, ByteSink& sink, const std::string& pictureName) {
  const int width = image.width(), height = image.height();
  if (width <= 0 || height <= 0 || image.format() != QImage::Format_RGB32) {
    throw Failure(FailureKind::CannotEncodePicture, pictureName);
  }
  const std::vector<QRgb> palette = PaletteOf(image);
  // Palette indexes may take 1, 2, 4 or 8 bits: 3 colours need 2 bits, 5 need 4, 17 need 8.
  // Without a palette it is 8 bits per channel.
  const int depth = palette.empty() ? 8 : palette.size() <= 2 ? 1 : palette.size() <= 4 ? 2 : palette.size() <= 16 ? 4 : 8;
  const int colourType = palette.empty() ? 2 : 3;  // truecolour or indexed

  sink.Write(std::string_view("\x89PNG\r\n\x1a\n", 8));
  std::string header;
  AppendU32(header, static_cast<std::uint32_t>(width));
  AppendU32(header, static_cast<std::uint32_t>(height));
  header += {static_cast<char>(depth), static_cast<char>(colourType), 0, 0, 0};  // deflate, filters, no interlace
  WriteChunk(sink, "IHDR", header);
  if (!palette.empty()) {
    std::string entries;
    for (const QRgb colour : palette) {
      entries += {static_cast<char>(qRed(colour)), static_cast<char>(qGreen(colour)), static_cast<char>(qBlue(colour))};
    }
    WriteChunk(sink, "PLTE", entries);
  }
  if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0) {  // as Qt's writer gives the resolution
    std::string resolution;
    AppendU32(resolution, static_cast<std::uint32_t>(image.dotsPerMeterX()));
    AppendU32(resolution, static_cast<std::uint32_t>(image.dotsPerMeterY()));
    resolution += '\x01';  // per metre
    WriteChunk(sink, "pHYs", resolution);
  }

  IdatStream idat(sink, pictureName);
  // One filter byte, then the pixels rounded up to whole bytes: 10 pixels at 2 bits are 20 bits,
  // so 3 bytes and a row of 4.
  const std::size_t rowBytes = 1 + (colourType == 2 ? std::size_t(width) * 3 : (std::size_t(width) * depth + 7) / 8);
  // Rows go to the compressor some at a time: at most 64, at most about 1 MB.
  const std::size_t rowsAtOnce = std::clamp<std::size_t>((std::size_t{1} << 20) / rowBytes, 1, 64);
  std::string rows(rowBytes * rowsAtOnce, '\0');
  std::size_t used = 0;
  for (int y = 0; y < height; ++y) {
    const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    auto* out = reinterpret_cast<unsigned char*>(rows.data() + used);
    *out++ = 0;  // filter: none
    if (colourType == 2) {
      for (int x = 0; x < width; ++x) {
        *out++ = static_cast<unsigned char>(qRed(pixels[x]));
        *out++ = static_cast<unsigned char>(qGreen(pixels[x]));
        *out++ = static_cast<unsigned char>(qBlue(pixels[x]));
      }
    } else {
      // The index is looked up only where the colour changes. That search has no end check: it
      // relies on the palette coming from this same image.
      QRgb last = palette.front();
      unsigned index = 0, byte = 0;
      int bits = 0;
      for (int x = 0; x < width; ++x) {
        if (pixels[x] != last) {
          last = pixels[x];
          index = 0;
          while (palette[index] != last) ++index;
        }
        // The leftmost pixel ends up in the highest bits: at depth 2, the indexes 1, 0, 2, 1 make
        // 01001001, or 0x49.
        byte = (byte << depth) | index;
        bits += depth;
        if (bits == 8) *out++ = static_cast<unsigned char>(byte), byte = 0, bits = 0;
      }
      // A part-filled last byte is padded on the right: the indexes 1 and 2 at depth 2 make 0110,
      // written as 0x60.
      if (bits > 0) *out = static_cast<unsigned char>(byte << (8 - bits));
    }
    used += rowBytes;
    if (used == rows.size()) {
      idat.Add(rows);
      used = 0;
    }
  }
  rows.resize(used);
  idat.Add(rows);
  idat.Finish();
  WriteChunk(sink, "IEND", {});
}

}  // namespace dwg
