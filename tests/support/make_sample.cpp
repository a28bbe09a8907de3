// Writes the sample drawing that samples/ keeps: make_sample FILE
// With a number of records, the large drawing the benchmarks time instead
// (for trying the windows on it): make_sample FILE RECORDS
#include <cstdio>
#include <cstdlib>

#include "support/sample_drawings.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fputs("usage: make_sample FILE [RECORDS]\n", stderr);
    return 2;
  }
  if (argc == 3) {
    dwg::test::WriteFileBytes(argv[1], dwg::test::LargeDrawing(std::strtoul(argv[2], nullptr, 10)));
    return 0;
  }
  dwg::test::WriteFileBytes(argv[1], dwg::test::SampleSchematic());
  return 0;
}
