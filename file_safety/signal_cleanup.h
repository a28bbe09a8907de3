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

// Makes the temporary `path` (a file or a folder) through `create`, which
// says whether it did. The path is registered before it is made, so that a
// signal never finds it made but not registered; no lock is held while it is
// made, so that a save hung in the system (a dead mount) never keeps a signal
// from ending the run. Once a signal is ending the run, nothing is made.
bool CreateTemporary(const std::string& path, const std::function<bool()>& create);
// Runs `settle` (a rename into place, a removal), then unregisters `path`.
void SettleTemporary(const std::string& path, const std::function<void()>& settle);

}  // namespace dwg
