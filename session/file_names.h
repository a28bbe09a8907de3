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

// One spelling for every name of the same file, links followed, for telling
// whether two names would read or write the same file. Never throws.
std::string FileIdentity(const std::string& fileName);

// True when both names lead to the same file (links followed, hard links and
// other mounts of it included), or, for names of files not there yet, to the
// same place.
bool IsSameFile(const std::string& first, const std::string& second);

}  // namespace dwg
