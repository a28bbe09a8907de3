/*
 * Checks that saving over a longer file leaves just the new bytes, with no tail of the old
 * contents behind them.
 */
#include "app/file_save.h"

#include <gtest/gtest.h>

#include "scanner/command_error.h"
#include "support/temp_dir.h"

namespace dwg {
namespace {

TEST(SaveFile, ReplacesAnExistingLongerFileWhole) {
  test::TempDir dir;
  const std::string path = dir.Path("out.txt");
  test::WriteFileBytes(path, std::string(1000, 'x'));
  SaveFile(path, [](ByteSink& sink) { sink.Write("short"); });
  EXPECT_EQ(test::ReadFileBytes(path), "short");
}

}  // namespace
}  // namespace dwg
