/*
 * Builds the bytes of a drawing in memory, in the order the calls are made. The record methods
 * write a first block of 16 bytes field by field, 16-bit values low byte first, and Component and
 * Text can add more after it. Nothing checks the order, so the caller puts Header before the
 * records.
 */
#include "support/drawing_bytes.h"

#include <fstream>
#include <stdexcept>

namespace dwg::test {

void DrawingBytes::I16(std::int16_t v) {
  // Goes through the unsigned type so that the shift brings in zeros: -20 becomes 0xFFEC and is
  // stored as EC FF.
  const auto u = static_cast<std::uint16_t>(v);
  U8(static_cast<std::uint8_t>(u & 0xFF));
  U8(static_cast<std::uint8_t>(u >> 8));
}

DrawingBytes& DrawingBytes::Header(std::uint16_t sheetX, std::uint16_t sheetY) {
  // Counts from where this header begins, so the sheet size lands in the right bytes even when
  // something was appended before. A width of 4000 (0x0FA0) puts A0 in byte 7 and 0F in byte 8.
  const std::size_t start = bytes_.size();
  for (int i = 0; i < 80; ++i) U8(static_cast<std::uint8_t>(i + 100));
  bytes_[start + 7] = static_cast<char>(sheetX & 0xFF);
  bytes_[start + 8] = static_cast<char>(sheetX >> 8);
  bytes_[start + 9] = static_cast<char>(sheetY & 0xFF);
  bytes_[start + 10] = static_cast<char>(sheetY >> 8);
  return *this;
}

DrawingBytes& DrawingBytes::Line(std::int16_t x, std::int16_t y, std::int16_t dx, std::int16_t dy,
                                 std::uint8_t style, std::uint8_t byte1) {
  U8(2);          // RecordKind
  U8(byte1);      // not read
  U8(21);         // Id2
  I16(x);         // X
  I16(y);         // Y
  I16(dx);        // DeltaX
  I16(dy);        // DeltaY
  U8(style);      // LineStyle
  U8(12);         // Id12
  U8(13);         // Id13
  U8(14);         // Id14
  U8(15);         // Id15
  return *this;
}

DrawingBytes& DrawingBytes::Component(std::int16_t x, std::int16_t y, std::int16_t width,
                                      std::int16_t height, std::int16_t number,
                                      std::uint8_t blockCount,
                                      const std::vector<std::uint8_t>& extra) {
  U8(1);           // RecordKind
  U8(blockCount);  // BlockCount
  U8(0);           // not read
  I16(x);
  I16(y);
  I16(width);
  I16(height);
  I16(number);     // ComponentNumber
  Zeros(3);        // not read
  return Raw(extra);
}

DrawingBytes& DrawingBytes::Text(std::int16_t x, std::int16_t y, std::uint8_t attributes,
                                 const std::string& text, std::uint8_t mode) {
  // Rounds up to whole chunks: 16 characters take one, 17 take two. An empty text still gets one
  // chunk, of zeros alone.
  const std::size_t chunks = text.empty() ? 1 : (text.size() + 15) / 16;
  U8(3);                                        // RecordKind
  // The added one is the block of fixed fields. The sum fits its byte up to 254 chunks, or 4064
  // characters.
  U8(static_cast<std::uint8_t>(chunks + 1));    // BlockCount
  U8(mode);                                     // TextMode
  I16(x);
  I16(y);
  Zeros(4);                                     // not read
  U8(attributes);                               // TextAttributes
  Zeros(4);                                     // not read
  bytes_.append(text);
  // 17 characters in two chunks leave 15 zeros; a text that fills its last chunk gets none, so no
  // zero byte ends it.
  Zeros(chunks * 16 - text.size());
  return *this;
}

DrawingBytes& DrawingBytes::Other(std::uint8_t kind, std::int16_t x, std::int16_t y,
                                  std::int16_t dx, std::int16_t dy) {
  U8(kind);
  U8(0);
  U8(22);  // Id2
  I16(x);
  I16(y);
  I16(dx);
  I16(dy);
  for (std::uint8_t id = 11; id <= 15; ++id) U8(id);
  return *this;
}

DrawingBytes& DrawingBytes::Raw(const std::vector<std::uint8_t>& bytes) {
  bytes_.append(bytes.begin(), bytes.end());
  return *this;
}

DrawingBytes& DrawingBytes::Raw(const std::string& bytes) {
  bytes_.append(bytes);
  return *this;
}

std::string DrawingBytes::WriteTo(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  if (!out) throw std::runtime_error("cannot write fixture " + path);
  return path;
}

}  // namespace dwg::test
