// Times dwg2pads over large drawings beside xxd over the same file, so the
// figures read the same whatever the machine.
//
//   converter_bench [RECORDS[,RECORDS...] [DRAWINGS [KINDS]]]
//
// Each size (1,000,000 and 4,000,000 records by default) is timed on two
// drawings: one of long texts (LongTextDrawing, "long") and one of every
// shape the format allows (AnyShapeDrawing, "any": any byte, any slope, off
// the sheet). DRAWINGS (200) drawings of 3,000 records make the batch: the
// same drawing of the first kind, or, for "any", drawings of every sheet size
// (none, small, the largest, ordinary), one seed each. KINDS ("long,any")
// picks the drawings. DWG2PADS in the environment times another build of the
// converter.

#include <sys/resource.h>
#include <sys/wait.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/sample_drawings.h"
#include "support/temp_dir.h"

namespace {

struct Timing {
  double wall = 1e9;  ///< seconds, best of the runs
  double cpu = 1e9;   ///< user + system seconds, best of the runs
  double peakMiB = 0; ///< largest resident set of the runs
};

// One run of a shell command: its times and peak.
Timing RunCommand(const std::string& command) {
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
  return {wall, seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss / 1024.0};
}

void Keep(Timing& best, const Timing& run) {
  best.wall = std::min(best.wall, run.wall);
  best.cpu = std::min(best.cpu, run.cpu);
  best.peakMiB = std::max(best.peakMiB, run.peakMiB);
}

// Best of five runs of a shell command, and the largest peak; each run
// follows a run of `beside` (xxd of the same input), whose best is what the
// command is measured against: the machine's speed drifts by a third over
// minutes, and a ratio of two runs a second apart drifts far less. Wall time
// swings with the disk's write-back; CPU time is the steadier figure.
std::pair<Timing, Timing> TimeCommand(const std::string& command, const std::string& beside) {
  // A child's peak counts the pages it shares with this process until it
  // runs the command: give back the drawing's freed bytes first.
  ::malloc_trim(0);
  Timing best, besideBest;
  for (int run = 0; run < 5; ++run) {
    if (!beside.empty()) Keep(besideBest, RunCommand(beside));
    Keep(best, RunCommand(command));
  }
  return {best, besideBest};
}

double MiB(const std::string& path) { return std::filesystem::file_size(path) / 1048576.0; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  for (const char* at = argc > 1 ? argv[1] : "1000000,4000000"; *at != '\0';) {
    char* end = nullptr;
    const std::size_t records = std::strtoul(at, &end, 10);
    if (end == at) break;
    sizes.push_back(records);
    at = *end == ',' ? end + 1 : end;
  }
  const char* other = std::getenv("DWG2PADS");
  const std::string converter = other != nullptr && *other != '\0' ? other : DWG2PADS_PATH;
  std::printf("converter: %s\n", converter.c_str());
  dwg::test::TempDir dir;

  // Each row against xxd timed beside it.
  const auto report = [&](const char* what, const std::string& command, const std::string& xxd) {
    const auto [t, base] = TimeCommand(command + " 2>/dev/null", xxd);
    std::printf("%-44s wall %6.3f s  cpu %6.3f s  peak %6.1f MiB  %.2fx / %.2fx xxd (%.3f s beside)\n", what, t.wall,
                t.cpu, t.peakMiB, t.wall / base.wall, t.cpu / base.cpu, base.wall);
    return t;
  };

  const std::string kinds = argc > 3 ? argv[3] : "long,any";
  const bool longKind = kinds.find("long") != std::string::npos, anyKind = kinds.find("any") != std::string::npos;
  constexpr std::uint32_t kAnySeed = 3;  // an ordinary sheet
  for (const std::size_t records : sizes)
  for (const bool any : {false, true}) {
    if (any ? !anyKind : !longKind) continue;
    const std::string drawing = dir.Path("large.dwg");
    dwg::test::WriteFileBytes(drawing, any ? dwg::test::AnyShapeDrawing(kAnySeed, records)
                                           : dwg::test::LongTextDrawing(records));
    std::printf("drawing: %zu records %s, %.1f MiB\n", records, any ? "of any shape" : "with long texts",
                MiB(drawing));
    const std::string xxd = "xxd " + drawing + " > " + dir.Path("large.hex");
    const Timing alone = TimeCommand(xxd, "").first;
    std::printf("%-44s wall %6.3f s  cpu %6.3f s  peak %6.1f MiB\n", "xxd", alone.wall, alone.cpu, alone.peakMiB);
    report("dwg2pads -o --log", converter + " -o " + dir.Path("a.txt") + " --log " + dir.Path("a.log") + " " + drawing,
           xxd);
    report("dwg2pads -o (PADS file only)", converter + " -o " + dir.Path("b.txt") + " " + drawing, xxd);
    report("dwg2pads -o --png", converter + " -o " + dir.Path("c.txt") + " --png " + dir.Path("c.png") + " " + drawing,
           xxd);
    report("dwg2pads -o --svg", converter + " -o " + dir.Path("d.txt") + " --svg " + dir.Path("d.svg") + " " + drawing,
           xxd);
    report("dwg2pads -o --pdf", converter + " -o " + dir.Path("e.txt") + " --pdf " + dir.Path("e.pdf") + " " + drawing,
           xxd);
    report("dwg2pads -o --kicad", converter + " -o " + dir.Path("f.txt") + " --kicad " + dir.Path("f.kicad_sch") + " " +
                                      drawing, xxd);
    std::printf("PADS file %.1f MiB, record log %.1f MiB\n", MiB(dir.Path("a.txt")), MiB(dir.Path("a.log")));
    for (const char* name : {"large.hex", "a.txt", "a.log", "b.txt", "c.txt", "c.png", "d.txt", "d.svg", "e.txt", "e.pdf",
                             "f.txt", "f.kicad_sch"}) {
      std::filesystem::remove(dir.Path(name));
    }
  }

  // A batch: 200 drawings of 3,000 records, against xxd over the same files.
  const std::size_t drawings = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 200;
  for (const bool any : {false, true}) {
    if (any ? !anyKind : !longKind) continue;
    const std::string folder = dir.Path(any ? "batch-any" : "batch");
    std::filesystem::create_directory(folder);
    const std::string one = dwg::test::LargeDrawing(3000);
    std::string names;
    for (std::size_t i = 0; i < drawings; ++i) {
      const std::string name = folder + "/d" + std::to_string(i) + ".dwg";
      dwg::test::WriteFileBytes(name, any ? dwg::test::AnyShapeDrawing(static_cast<std::uint32_t>(i + 1), 3000) : one);
      names += " " + name;
    }
    std::printf("batch: %zu drawings of 3,000 records%s\n", drawings, any ? " of any shape, every sheet size" : "");
    const std::string xxdBatch = "for f in" + names + "; do xxd \"$f\" > \"$f.hex\"; done";
    const Timing alone = TimeCommand(xxdBatch, "").first;
    std::printf("%-44s wall %6.3f s  cpu %6.3f s\n", "xxd over each", alone.wall, alone.cpu);
    const std::string batch = converter + " -d " + folder + "/out --write pads,log,png";
    const Timing j1 = report("dwg2pads -d --write pads,log,png -j 1", batch + " -j 1" + names, xxdBatch);
    const Timing j2 = report("dwg2pads -d --write pads,log,png -j 2", batch + " -j 2" + names, xxdBatch);
    std::printf("-j 2 takes %.2fx the wall time of -j 1\n", j2.wall / j1.wall);
    std::filesystem::remove_all(folder);
  }
  return 0;
}
