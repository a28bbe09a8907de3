// dwg2pads: the headless converter. Runs the same scan as the windows and
// writes the PADS file, the record log and the picture, for batch work.

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "converter/converter_run.h"
#include "converter/dwg2pads_options.h"
#include "converter/headless_gui.h"
#include "converter/picture_output.h"
#include "converter/terminal_text.h"
#include "scanner/failure.h"
#include "file_safety/signal_cleanup.h"
#include "session/version.h"
#include "plotting/fonts.h"

int main(int argc, char** argv) {
  // Under a limit on address space (ulimit -v), one malloc arena for every
  // thread: glibc reserves 64 MiB of address space for each further arena,
  // and a few workers' arenas would take all there is before anything is
  // drawn (C libraries on the workers, fontconfig among them, do not survive
  // a failed allocation). Without a limit each worker keeps its own arena.
  // And large blocks always mapped on their own, never from the heap: glibc
  // otherwise takes them from the heap once one was freed, whose free space
  // then stays in the address space, and a drawing tried again alone (its
  // workers' memory freed) ran out where a run of it alone did not.
  rlimit space {};
  if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // Threads' stacks of 4 MiB rather than the stack limit's (8 MiB or more):
    // a worker's and its picture thread's come out of the same address space,
    // and glibc keeps those of threads that ended for the next.
    pthread_attr_t attributes;
    if (::pthread_getattr_default_np(&attributes) == 0) {
      std::size_t stack = 0;
      if (::pthread_attr_getstacksize(&attributes, &stack) == 0 && stack > (std::size_t{4} << 20)) {
        ::pthread_attr_setstacksize(&attributes, std::size_t{4} << 20);
        ::pthread_setattr_default_np(&attributes);
      }
      ::pthread_attr_destroy(&attributes);
    }
  }
  // A write past a file-size limit is a save that fails, reported like a full
  // disk, not a reason to die with the temporary file left behind.
  std::signal(SIGXFSZ, SIG_IGN);
  // Likewise a reader that goes away from a pipe: a write error, then the
  // next drawing of the batch.
  std::signal(SIGPIPE, SIG_IGN);
  // Ctrl+C, a kill, a closed terminal: temporaries go, then the run ends.
  dwg::EndCleanlyOnSignals();

  dwg::ParsedOptions parsed;
  try {
    // A list of drawings (--files-from) is read here: a long one under a
    // memory limit can find no memory for itself.
    parsed = dwg::ParseConverterOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    std::fputs("dwg2pads: Out of memory\n", stderr);
    return 2;
  }
  if (parsed.showHelp) {
    std::fputs(dwg::ConverterUsage().c_str(), stdout);
    return 0;
  }
  if (parsed.showVersion) {
    std::printf("dwg2pads %s\n", dwg::kVersion);
    return 0;
  }
  if (!parsed.error.empty()) {
    // The one line that says what is wrong, and where to read more (as coreutils do).
    std::fprintf(stderr, "dwg2pads: %s\nTry 'dwg2pads --help'.\n", dwg::EscapedForTerminal(parsed.error).c_str());
    return 2;
  }

  std::optional<dwg::HeadlessGui> gui;
  try {
    // The plot's faces are found once, here, before any worker starts; where
    // they cannot be, every picture fails with the cause, and nothing is drawn
    // in another face.
    std::optional<dwg::Failure> fontError;
    if (dwg::NeedsPictures(parsed.options)) {
      gui.emplace(argv[0]);
      try {
        dwg::PreparePlotFonts();
      } catch (const dwg::Failure& failure) {
        fontError = failure;
      }
    }
    const auto pictures = [&fontError](const dwg::BuildSettings& build, const dwg::PictureRequest& request,
                                       dwg::FileLedger& ledger) {
      if (fontError) throw *fontError;
      return dwg::MakePictureOutput(build, request, ledger);
    };
    return dwg::RunConverter(parsed.options, pictures, stderr);
  } catch (const std::bad_alloc&) {
    std::fputs("dwg2pads: Out of memory\n", stderr);
    return 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "dwg2pads: %s\n",
                 dwg::EscapedForTerminal(dwg::Message(error, dwg::FailureReader::Converter)).c_str());
    return 1;
  }
}
