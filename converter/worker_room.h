#pragma once

// How many workers the process's own limits leave room for: its address
// space (ulimit -v) and its descriptors (ulimit -n). Workers past that would
// not fail alone: fontconfig and FreeType do not survive a failed
// allocation, and a worker without descriptors fails every drawing it takes.

#include <cstddef>
#include <string>

namespace dwg {

struct WorkerRoom {
  std::size_t workers = 0;  ///< at most this many, at least 1; 0: no limit binds
  std::string limit;        ///< which limit, as the user set it ("ulimit -v")
};

// Room for workers that each draw pictures of `pictureBytes` pixels' worth
// (0: none), with what the process holds now.
WorkerRoom WorkersTheLimitsHold(std::size_t pictureBytes);

// Whether the process's address space is limited (ulimit -v): then no
// thread is started for what one thread can do, whose stack and buffers
// would come out of the workers' room.
bool AddressSpaceLimited();

}  // namespace dwg
