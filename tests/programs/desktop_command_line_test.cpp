// The windowed programs' command line, run as a user would; help and version
// answer without a display.

#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace dwg {
namespace {

// Runs the windowed programs from a table of rows and compares exit status and the start of the
// output. Each row gets either this environment, with the display variables unset, or the
// offscreen one, so none needs a real screen.
const test::EnvironmentChanges kNoDisplay = {
    {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}};

TEST(DesktopCommandLine, HelpAndVersionNeedNoDisplayAndBadArgumentsAreUsageErrors) {
  const test::TempDir runtime;  // as a desktop session has one; mode 0700
  // Qt's offscreen platform needs no display, so these rows test the arguments alone: status 2,
  // against 1 for a missing display.
  const test::EnvironmentChanges offscreen = {{"QT_QPA_PLATFORM", "offscreen"},
                                              {"XDG_RUNTIME_DIR", runtime.Root().string()}};
  struct Row {
    const char* program;
    std::vector<std::string> args;
    test::EnvironmentChanges environment;
    int status;
    std::string outputStart;
  };
  const Row rows[] = {
      {QUILLON_PATH, {"--version"}, kNoDisplay, 0, "Quillon " DWG_VERSION "\n"},
      {TARNWICK_PATH, {"--version"}, kNoDisplay, 0, "Tarnwick " DWG_VERSION "\n"},
      {TARNWICK_PATH, {"--help"}, kNoDisplay, 0, "usage: Tarnwick [DRAWING]\n"},
      {QUILLON_PATH, {"a.dwg"}, kNoDisplay, 1, "Quillon: no display to open a window on"},
      {QUILLON_PATH, {"a.dwg", "b.dwg"}, offscreen, 2,
       "Quillon: name at most one drawing\nusage: Quillon [DRAWING]\n"},
      {TARNWICK_PATH, {"--frobnicate"}, offscreen, 2,
       "Tarnwick: unknown option '--frobnicate'\nusage:"},
  };
  for (const Row& row : rows) {
    // Every row needs at least one argument, since front() on an empty vector is undefined.
    SCOPED_TRACE(row.args.front());
    const test::ProgramRun run = test::RunProgram(row.program, row.args, row.environment);
    EXPECT_EQ(run.status, row.status) << run.output;
    // Only the prefix counts; output shorter than it fails the comparison, as substr clamps the
    // length instead of throwing.
    EXPECT_EQ(run.output.substr(0, row.outputStart.size()), row.outputStart);
  }
}

}  // namespace
}  // namespace dwg
