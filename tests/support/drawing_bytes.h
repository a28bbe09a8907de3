#pragma once

// Builds drawing files byte by byte for tests, fixtures and the sample drawing.
// Each method appends one header or record laid out as a drawing file holds it.

#include <cstdint>
#include <string>
#include <vector>

namespace dwg::test {

class DrawingBytes {
 public:
  // 80 header bytes: byte i holds i + 100 except the sheet size at 7-10.
  DrawingBytes& Header(std::uint16_t sheetX, std::uint16_t sheetY);
  DrawingBytes& Line(std::int16_t x, std::int16_t y, std::int16_t dx, std::int16_t dy,
                     std::uint8_t style = 0, std::uint8_t byte1 = 0);
  // `blockCount` as stored; `extra` holds the bytes after the first block.
  DrawingBytes& Component(std::int16_t x, std::int16_t y, std::int16_t width, std::int16_t height,
                          std::int16_t number, std::uint8_t blockCount,
                          const std::vector<std::uint8_t>& extra = {});
  // Text split into 16-byte chunks (zero-padded), BlockCount = 1 + chunks (at least 2).
  DrawingBytes& Text(std::int16_t x, std::int16_t y, std::uint8_t attributes, const std::string& text,
                     std::uint8_t mode = 0);
  DrawingBytes& Other(std::uint8_t kind, std::int16_t x, std::int16_t y, std::int16_t dx,
                      std::int16_t dy);
  DrawingBytes& Raw(const std::vector<std::uint8_t>& bytes);
  DrawingBytes& Raw(const std::string& bytes);

  const std::string& Bytes() const { return bytes_; }
  // Writes the bytes to `path`; returns the path.
  std::string WriteTo(const std::string& path) const;

 private:
  void U8(std::uint8_t v) { bytes_.push_back(static_cast<char>(v)); }
  void I16(std::int16_t v);
  void Zeros(std::size_t n) { bytes_.append(n, '\0'); }
  std::string bytes_;
};

}  // namespace dwg::test
