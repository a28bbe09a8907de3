// Writes the sample drawing that samples/ keeps: make_sample FILE
#include <cstdio>

#include "support/sample_drawings.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_sample FILE\n", stderr);
    return 2;
  }
  dwg::test::WriteFileBytes(argv[1], dwg::test::SampleSchematic());
  return 0;
}
