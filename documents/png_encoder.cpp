#include "documents/png_encoder.h"

#include <zlib.h>

#include <cerrno>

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

// The first pixel at or after `x` that is not `colour`, or `width`.
int RunEnd(const QRgb* row, int x, int width, QRgb colour) {
  while (x < width && row[x] == colour) ++x;
  return x;
}

// Up to this many colours, a row's indices are found by comparing each pixel
// with every colour known, without a branch, colour by colour in loops the
// compiler makes wide; past it, run by run.
constexpr std::size_t kComparedColours = 16;

// Indexes one row by runs, adding the colours it meets first; false when
// there are more than 256.
bool IndexRowByRuns(const QRgb* pixels, int width, std::vector<QRgb>& palette, unsigned char* indices) {
  for (int x = 0; x < width;) {
    const QRgb colour = pixels[x];
    std::size_t index = static_cast<std::size_t>(std::find(palette.begin(), palette.end(), colour) - palette.begin());
    if (index == palette.size()) {
      if (palette.size() == 256) return false;
      palette.push_back(colour);
    }
    const int end = RunEnd(pixels, x + 1, width, colour);
    std::fill(indices + x, indices + end, static_cast<unsigned char>(index));
    x = end;
  }
  return true;
}

// Indexes one row with the colours known; false when a pixel has none of them.
bool IndexRowByColours(const QRgb* pixels, int width, const std::vector<QRgb>& palette, unsigned char* indices) {
  std::fill(indices, indices + width, 0);
  int matched = 0;
  for (std::size_t k = 0; k < palette.size(); ++k) {
    const QRgb colour = palette[k];
    const auto index = static_cast<unsigned char>(k);
    for (int x = 0; x < width; ++x) {
      const bool same = pixels[x] == colour;
      indices[x] |= same ? index : static_cast<unsigned char>(0);
      matched += same;
    }
  }
  return matched == width;
}

// Each pixel's index in `palette` (grown with the colours a row meets first),
// one byte each; false past 256 colours.
bool IndexRow(const QRgb* pixels, int width, std::vector<QRgb>& palette, unsigned char* indices) {
  // A row with a colour not met before is indexed again by runs, which add
  // its new colours in the order they stand.
  if (palette.size() <= kComparedColours && IndexRowByColours(pixels, width, palette, indices)) return true;
  return IndexRowByRuns(pixels, width, palette, indices);
}

// The image's colours in the order they first appear, row by row, or none
// when it has more than 256. Each pixel's index goes into `indices` (a row
// each, or one row over and over when `indices` holds only one): a colour
// keeps its index as the palette grows, so the rows need not be indexed
// again.
std::vector<QRgb> PaletteOf(const QImage& image, std::vector<unsigned char>& indices) {
  std::vector<QRgb> palette;
  const auto width = static_cast<std::size_t>(image.width());
  const bool everyRow = indices.size() == width * static_cast<std::size_t>(image.height());
  for (int y = 0; y < image.height(); ++y) {
    unsigned char* row = indices.data() + (everyRow ? static_cast<std::size_t>(y) * width : 0);
    if (!IndexRow(reinterpret_cast<const QRgb*>(image.constScanLine(y)), image.width(), palette, row)) return {};
  }
  return palette;
}

// Room for every pixel's index (a byte each, a quarter of the image), or,
// where there is no memory for it, for one row: the rows are then indexed
// again as they are written.
std::vector<unsigned char> IndexRoom(const QImage& image) {
  const auto width = static_cast<std::size_t>(image.width());
  std::vector<unsigned char> indices;
  try {
    indices.resize(width * static_cast<std::size_t>(image.height()));
  } catch (const std::bad_alloc&) {
    indices.resize(width);
  }
  return indices;
}

// Packs one-byte indices into `depth` bits each, the first in the high bits.
void PackIndices(const unsigned char* indices, int width, int depth, unsigned char* out) {
  if (depth == 8) {
    std::copy(indices, indices + width, out);
    return;
  }
  const int perByte = 8 / depth;
  const int whole = width / perByte;
  for (int b = 0; b < whole; ++b) {
    unsigned byte = 0;
    for (int k = 0; k < perByte; ++k) byte = (byte << depth) | indices[b * perByte + k];
    out[b] = static_cast<unsigned char>(byte);
  }
  if (const int rest = width - whole * perByte) {
    unsigned byte = 0;
    for (int k = 0; k < rest; ++k) byte = (byte << depth) | indices[whole * perByte + k];
    out[whole] = static_cast<unsigned char>(byte << (8 - rest * depth));
  }
}

// Deflates the filtered rows as they are made, into IDAT chunks.
class IdatStream {
 public:
  IdatStream(ByteSink& sink, const std::string& pictureName) : sink_(sink), pictureName_(pictureName) {
    out_.resize(kChunkBytes);  // first: nothing of zlib's to give back if this fails
    const int started = ::deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_RLE);
    if (started != Z_OK) {  // ENOMEM: a batch tries the drawing again alone, as for any memory
      throw Failure(FailureKind::CannotEncodePicture, pictureName, started == Z_MEM_ERROR ? ENOMEM : 0);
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
  // Two passes, a row at a time: the palette (and so the depth) goes into
  // the header, before the rows.
  std::vector<unsigned char> indices = IndexRoom(image);
  std::vector<QRgb> palette = PaletteOf(image, indices);
  const bool everyRow = indices.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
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
      const unsigned char* row = indices.data();
      if (everyRow) {
        row += static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
      } else {
        IndexRow(pixels, width, palette, indices.data());  // every colour known: none added
      }
      PackIndices(row, width, depth, out);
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
