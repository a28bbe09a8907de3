// Peak memory of one dwg2pads process converting many drawings: the peak
// must not grow with the number of drawings.
//
//   batch_memory_bench [DRAWINGS]   (1,000 by default)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/sample_drawings.h"
#include "support/temp_dir.h"

namespace {

// Runs dwg2pads -d over the drawings; returns its peak resident memory in KiB.
long PeakKiB(const std::vector<std::string>& drawings, const std::string& outDir, const char* writes) {
  std::vector<std::string> args = {DWG2PADS_PATH, "-d", outDir, "--write", writes};
  args.insert(args.end(), drawings.begin(), drawings.end());
  std::vector<char*> argv;
  // These pointers reach into the strings of args, so args must not change from here until the
  // child has started.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // In batch mode the converter prints a line per drawing, which would bury the figures.
    if (!std::freopen("/dev/null", "w", stderr)) std::_Exit(127);
    ::execv(argv[0], argv.data());
    // Reached only if the start failed. _Exit leaves without flushing the output buffers copied
    // from the parent, which would print their text twice.
    std::_Exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  // A failed run ends the benchmark, as its peak would not stand for the whole batch.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "dwg2pads failed\n");
    std::exit(1);
  }
  // wait4 reports this child alone; the total over all children would carry the highest peak into
  // later runs.
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  dwg::test::TempDir dir;
  std::vector<std::string> drawings;
  for (std::size_t i = 0; i < count; ++i) {
    drawings.push_back(dir.Path("d" + std::to_string(i) + ".dwg"));
    // Sizes step through seven values: i = 0 gives 2000 records, i = 6 gives 3800, and i = 7
    // starts again at 2000.
    dwg::test::WriteFileBytes(drawings.back(), dwg::test::LargeDrawing(2000 + i % 7 * 300));
  }
  std::printf("%zu drawings of 2,000 to 3,800 records each\n", count);
  for (const char* writes : {"pads,log", "pads,log,png"}) {
    std::printf("--write %-13s peak memory:", writes);
    for (const std::size_t n : {std::size_t{10}, std::size_t{100}, count}) {
      // Capped at the drawings that exist: a count of 50 runs 10, 50 and 50.
      const std::vector<std::string> some(drawings.begin(), drawings.begin() + std::min(n, count));
      std::printf("  %zu drawings %ld KiB", some.size(), PeakKiB(some, dir.Path("out" + std::to_string(n)), writes));
    }
    std::printf("\n");
  }
  return 0;
}
