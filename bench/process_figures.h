#pragma once

// What the benchmarks print of their own process: CPU time (every thread)
// and the largest resident set so far.

#include <sys/resource.h>

#include <ctime>

namespace dwg::bench {

inline double CpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

inline long PeakMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

}  // namespace dwg::bench
