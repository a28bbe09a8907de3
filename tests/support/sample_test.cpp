#include <gtest/gtest.h>

#include "support/sample_drawings.h"
#include "support/temp_dir.h"

// The sample kept under samples/ is the one the generator makes.
TEST(SampleDrawing, IsWhatTheGeneratorWrites) {
  EXPECT_EQ(dwg::test::ReadFileBytes(SAMPLE_DRAWING), dwg::test::SampleSchematic())
      << "regenerate it: build/tests/make_sample samples/sample.dwg";
}
