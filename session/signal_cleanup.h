#pragma once

#include <functional>
#include <string>

namespace dwg {

// Temporary files and private folders of this run, removed when the run is
// ended by SIGINT, SIGTERM or SIGHUP, before it ends with that signal: an
// interrupted save leaves the old file and nothing else.

// Call once at the start of main, before any other thread starts: those
// signals are then taken by one thread of ours, which removes what is
// registered and ends the process with the signal's own status.
void EndCleanlyOnSignals();

// Makes a temporary (a file or a folder) through `create`, which returns its
// path, or "" when it could not, and registers it as one step, so that a
// signal never finds it made but not registered. Returns what `create` did.
std::string CreateTemporary(const std::function<std::string()>& create);
// Runs `settle` (a rename into place, a removal) and unregisters `path` as one step.
void SettleTemporary(const std::string& path, const std::function<void()>& settle);

}  // namespace dwg
