// Times dwg2pads over a large drawing beside xxd over the same file, so the
// figure reads the same whatever the machine.
//
//   converter_bench [RECORDS]   (1,000,000 by default)

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/sample_drawings.h"
#include "support/temp_dir.h"

namespace {

struct Timing {
  double wall = 1e9;  ///< seconds, best of the runs
  double cpu = 1e9;   ///< user + system seconds, best of the runs
};

// Best of five runs of a shell command. Wall time here swings with the
// disk's write-back; CPU time is the steadier figure.
Timing TimeCommand(const std::string& command) {
  Timing best;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      std::_Exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "failed: %s\n", command.c_str());
      std::exit(1);
    }
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    best.wall = std::min(best.wall, wall);
    best.cpu = std::min(best.cpu, seconds(usage.ru_utime) + seconds(usage.ru_stime));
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
  const Timing xxd = TimeCommand("xxd " + drawing + " > " + dir.Path("large.hex"));
  std::printf("%-42s wall %6.3f s  cpu %6.3f s  (%6.1f MiB out)\n", "xxd", xxd.wall, xxd.cpu,
              MiB(dir.Path("large.hex")));

  const auto report = [&](const char* what, const std::string& arguments, const std::string& output) {
    const Timing t = TimeCommand(converter + " " + arguments + " " + drawing + " 2>/dev/null");
    std::printf("%-42s wall %6.3f s  cpu %6.3f s  (%6.1f MiB out)  %.2fx / %.2fx xxd\n", what, t.wall, t.cpu,
                MiB(output), t.wall / xxd.wall, t.cpu / xxd.cpu);
  };
  report("dwg2pads --log (and the PADS file)", "-o " + dir.Path("a.txt") + " --log " + dir.Path("a.log"),
         dir.Path("a.log"));
  report("dwg2pads -o (PADS file only)", "-o " + dir.Path("b.txt"), dir.Path("b.txt"));
  report("dwg2pads -o --png (PADS file and picture)", "-o " + dir.Path("c.txt") + " --png " + dir.Path("c.png"),
         dir.Path("c.png"));
  return 0;
}
