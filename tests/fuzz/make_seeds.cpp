// Writes the seed corpus of the fuzz targets: the sample drawing and small
// drawings with one of each record kind and their edge cases.
//   make_seeds FOLDER

#include <filesystem>
#include <string>

#include "support/drawing_bytes.h"
#include "support/sample_drawings.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path folder = argv[1];
  std::filesystem::create_directories(folder);
  using dwg::test::DrawingBytes;
  const auto write = [&](const char* name, const std::string& bytes) {
    dwg::test::WriteFileBytes((folder / name).string(), bytes);
  };
  write("sample.dwg", dwg::test::SampleSchematic());
  write("empty.dwg", "");
  write("header.dwg", DrawingBytes().Header(1000, 600).Bytes());
  write("line.dwg", DrawingBytes().Header(1000, 600).Line(10, 20, 30, -5).Bytes());
  write("component.dwg", DrawingBytes().Header(100, 100).Component(1, 2, 3, 4, 5, 3, std::vector<std::uint8_t>(32, 7)).Bytes());
  write("text.dwg", DrawingBytes().Header(100, 100).Text(1, 2, 0x46, "A|B\tC\xE9 and more than sixteen").Bytes());
  write("other.dwg", DrawingBytes().Header(100, 100).Other(7, 1, 2, 3, 4).Other(0, 0, 0, 0, 0).Bytes());
  write("extremes.dwg", DrawingBytes().Header(65535, 65535).Line(-32768, -32768, -32768, 32767)
                            .Component(32767, 32767, 32767, -32768, -1, 1).Text(-32768, 32767, 0xFF, "X").Bytes());
  write("cut.dwg", DrawingBytes().Header(10, 10).Component(1, 1, 1, 1, 1, 255).Bytes());
  // Texts that read as the PADS file's own lines, before a line item.
  write("keywords.dwg", DrawingBytes().Header(100, 100).Text(1, 2, 0x20, "*LINES*").Text(1, 3, 0x20, "NAME1 LINES 0 0 1 0")
                            .Text(1, 4, 0x20, "x *LINES*").Line(1, 1, 2, 2).Bytes());
  return 0;
}
