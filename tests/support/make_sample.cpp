// Writes the sample drawing that samples/ keeps: make_sample FILE
// With a number of records, the large drawing the benchmarks time instead
// (for trying the windows on it): make_sample FILE RECORDS
// With "long" after the number, the converter benchmark's drawing of long texts;
// with "random SEED", random records from that seed (for comparing outputs);
// with "any SEED", records of every shape the format allows (the benchmarks').
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/sample_drawings.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
  const bool longTexts = argc == 4 && std::string(argv[3]) == "long";
  const bool random = argc == 5 && std::string(argv[3]) == "random";
  const bool any = argc == 5 && std::string(argv[3]) == "any";
  if (argc < 2 || argc > 5 || (argc == 4 && !longTexts) || (argc == 5 && !random && !any)) {
    std::fputs("usage: make_sample FILE [RECORDS [long | random SEED | any SEED]]\n", stderr);
    return 2;
  }
  if (argc >= 3) {
    const std::size_t records = std::strtoul(argv[2], nullptr, 10);
    const auto seed = argc == 5 ? static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)) : 0u;
    dwg::test::WriteFileBytes(argv[1], random      ? dwg::test::RandomDrawing(seed, records)
                                       : any       ? dwg::test::AnyShapeDrawing(seed, records)
                                       : longTexts ? dwg::test::LongTextDrawing(records)
                                                   : dwg::test::LargeDrawing(records));
    return 0;
  }
  dwg::test::WriteFileBytes(argv[1], dwg::test::SampleSchematic());
  return 0;
}
