// Times dwg2pads over a large drawing beside xxd over the same file, so the
// figure reads the same whatever the machine.
//
//   converter_bench [RECORDS]   (1,000,000 by default)

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/sample_drawings.h"
#include "support/temp_dir.h"

namespace {

// Best of three wall-clock runs of a shell command, in seconds.
double TimeCommand(const std::string& command) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != 0) {
      std::fprintf(stderr, "failed (%d): %s\n", status, command.c_str());
      std::exit(1);
    }
    best = std::min(best, seconds);
  }
  return best;
}

double MiB(const std::string& path) { return std::filesystem::file_size(path) / 1048576.0; }

}  // namespace

int main(int argc, char** argv) {
  const std::size_t records = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  dwg::test::TempDir dir;
  const std::string drawing = dir.Path("large.dwg");
  dwg::test::WriteFileBytes(drawing, dwg::test::LargeDrawing(records));
  std::printf("drawing: %zu records, %.1f MiB\n", records, MiB(drawing));

  const std::string converter = DWG2PADS_PATH;
  const double xxd = TimeCommand("xxd " + drawing + " > " + dir.Path("large.hex"));
  std::printf("%-44s %7.3f s  (%.1f MiB out)\n", "xxd", xxd, MiB(dir.Path("large.hex")));

  const auto report = [&](const char* what, const std::string& arguments, const std::string& output) {
    const double seconds = TimeCommand(converter + " " + arguments + " " + drawing + " 2>/dev/null");
    std::printf("%-44s %7.3f s  (%.1f MiB out)  %.2fx xxd\n", what, seconds, MiB(output), seconds / xxd);
  };
  report("dwg2pads --log (and the PADS file)", "-o " + dir.Path("a.txt") + " --log " + dir.Path("a.log"),
         dir.Path("a.log"));
  report("dwg2pads -o (PADS file only)", "-o " + dir.Path("b.txt"), dir.Path("b.txt"));
  report("dwg2pads -o --png (PADS file and picture)", "-o " + dir.Path("c.txt") + " --png " + dir.Path("c.png"),
         dir.Path("c.png"));
  return 0;
}
