#pragma once

#include <optional>
#include <string>

namespace dwg {

// File names are bytes: they go from the user to the system unchanged, even
// when they are not UTF-8.

// The name a save really writes: symbolic links at the end of `fileName` are
// followed (a link that points nowhere yet leads to where its target will be),
// so that a save through a link replaces the file it points to and leaves the
// link itself alone. Nothing on a loop of links or one too long to follow.
std::optional<std::string> FollowLinks(const std::string& fileName);

// The descriptor of this process that `fileName` names through /proc (as
// /dev/stdout, /dev/fd/3 and /proc/self/fd/1 do); nothing for any other name.
std::optional<int> OwnDescriptorNamed(const std::string& fileName);

// One key for every name of the same file, for telling before a run whether
// two names would read or write one file: the file's device and inode when
// it exists (links followed, so hard links and other mounts of it agree);
// else its folder's device and inode and its own name; else the name made
// absolute. Never throws. Names that differ only where a file system ignores
// case are told apart only once the file exists: the saves check again.
std::string PlaceKey(const std::string& fileName);

// The same for a file of the program's own (SaveName::ProgramData), which a
// save replaces by its name: a link, FIFO or device there is keyed by its
// folder and name, not by what it leads to (a link planted there must not
// pass for a drawing of the run and stop it); a regular file by PlaceKey.
std::string ProgramDataKey(const std::string& fileName);

}  // namespace dwg
