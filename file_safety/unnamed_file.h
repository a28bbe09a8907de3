#pragma once

// Files with no name, for what a run keeps on disk rather than in memory
// while it runs (spools): nobody else can open one, and it is gone with its
// descriptor, whatever ends the program.

#include <cstddef>
#include <string>

namespace dwg {

// $TMPDIR where it is an absolute path, else /tmp.
std::string TemporaryFolder();
// A new file with no name in TemporaryFolder(), open for reading and
// writing; -1 where none can be made (a file system without unnamed files).
int OpenUnnamedFile();
// Writes every byte at `offset`; false, errno set, where the system took
// fewer (a full or read-only disk).
bool WriteAllAt(int fd, const char* bytes, std::size_t size, std::size_t offset);
// Reads `size` bytes at `offset`; false, errno set (0 at the file's end),
// where fewer are there.
bool ReadAllAt(int fd, char* into, std::size_t size, std::size_t offset);
// A copy of the first `size` bytes of the file open at `fd` in a new file
// with no name, open for reading; -1 where it cannot be made whole (no room,
// a read that fails): the caller reads the file itself then.
int CopyToUnnamedFile(int fd, std::size_t size);

}  // namespace dwg
