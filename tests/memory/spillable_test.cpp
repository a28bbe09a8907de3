// Large buffers handed to a file of their own: the bytes stay, at the same
// address, their memory is given back until they are read, and a buffer
// that cannot be moved stays as it was.

#include "memory/spillable.h"

#include <gtest/gtest.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <string_view>

namespace dwg {
namespace {

struct Mapping {
  std::string file;          ///< "" for memory of the process's own
  long residentKiB = -1;     ///< of the whole mapping
};

// The mapping `address` lies in, as /proc/self/smaps tells it.
Mapping MappingAt(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  Mapping found;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    std::istringstream fields(line);
    if (fields >> std::hex >> begin >> dash >> end && dash == '-') {
      if (inside) return found;
      inside = at >= begin && at < end;
      if (inside) {
        std::string perms, offset, device, path;
        std::uint64_t inode = 0;
        fields >> perms >> offset >> device >> std::dec >> inode;
        std::getline(fields >> std::ws, path);
        found.file = inode == 0 ? std::string() : path;
      }
    } else if (inside && line.rfind("Rss:", 0) == 0) {
      found.residentKiB = std::stol(line.substr(4));
    }
  }
  return found;
}

class SpillFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!file.IsOpen()) GTEST_SKIP() << "no folder on a local disk for the file";
    SpillableVector<char> probe(kMappedFrom);
    if (!SpillFile().Move(probe)) GTEST_SKIP() << "no room left on the disk for the file";
  }
  SpillFile file;
};

TEST_F(SpillFileTest, AMovedBufferKeepsItsBytesAtItsAddressAndItsMemoryIsGivenBack) {
  SpillableVector<std::uint32_t> numbers(3 * kMappedFrom / sizeof(std::uint32_t) + 123);
  std::iota(numbers.begin(), numbers.end(), 7u);
  SpillableBytes text(kMappedFrom + 4097, 'x');
  text.back() = 'y';
  const std::uint32_t* before = numbers.data();
  ASSERT_TRUE(file.Move(numbers));
  ASSERT_TRUE(file.Move(text));

  const Mapping moved = MappingAt(numbers.data());
  EXPECT_NE(moved.file.find("(deleted)"), std::string::npos) << moved.file;
  EXPECT_EQ(moved.residentKiB, 0);  // nothing read back yet
  EXPECT_EQ(numbers.data(), before);
  for (std::size_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], 7u + i) << i;
  EXPECT_GT(MappingAt(numbers.data()).residentKiB, 0);  // read back as read
  EXPECT_EQ(text.size(), kMappedFrom + 4097);
  EXPECT_EQ(text.c_str()[text.size()], '\0');
  EXPECT_EQ(text.find_first_not_of('x'), text.size() - 1);

  // Still a buffer like any: written, grown, freed.
  numbers[5] = 1;
  numbers.resize(numbers.capacity() + 1, 9u);
  EXPECT_EQ(numbers[5], 1u);
  EXPECT_EQ(numbers[6], 13u);
  EXPECT_EQ(numbers.back(), 9u);
  text += "z";
  EXPECT_EQ(std::string_view(text).substr(text.size() - 2), "yz");
  EXPECT_GE(file.BytesMoved(), 4 * kMappedFrom);
}

TEST_F(SpillFileTest, ABufferThatCannotBeMovedStaysAsItWas) {
  // From the heap, too small to be mapped on its own; and empty.
  SpillableVector<std::uint32_t> small(1000, 3u);
  EXPECT_FALSE(file.Move(small));
  EXPECT_FALSE(file.Move(SpillableVector<std::uint32_t>()));
  EXPECT_EQ(small[999], 3u);

  // A move told to stop, by its own flag or the file's.
  SpillableVector<std::uint32_t> large(kMappedFrom, 5u);
  const std::atomic<bool> stopped{true};
  EXPECT_FALSE(file.Move(large, &stopped));
  SpillFile stoppedFile;
  stoppedFile.Stop();
  EXPECT_FALSE(stoppedFile.Move(large));
  EXPECT_EQ(MappingAt(large.data()).file, "");
  EXPECT_EQ(large.back(), 5u);
  // Moved once, then not again: its pages are the file's already.
  EXPECT_TRUE(file.Move(large));
  const std::uint64_t bytesMoved = file.BytesMoved();
  EXPECT_TRUE(file.Move(large));
  EXPECT_TRUE(stoppedFile.Move(large));
  EXPECT_EQ(file.BytesMoved(), bytesMoved);
  EXPECT_EQ(stoppedFile.BytesMoved(), 0u);

  // A file size limit: the write fails, and nothing changes.
  SpillableBytes text(2 * kMappedFrom, 'q');
  struct sigaction ignore {}, before {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &before);
  rlimit limit{}, saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  limit = saved;
  limit.rlim_cur = static_cast<rlim_t>(file.BytesMoved() + 65536);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const bool moved = file.Move(text);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::sigaction(SIGXFSZ, &before, nullptr);
  EXPECT_FALSE(moved);
  EXPECT_EQ(MappingAt(text.data()).file, "");
  EXPECT_EQ(std::string_view(text), std::string(2 * kMappedFrom, 'q'));
}

// The file goes to $TMPDIR where that is on a local disk, and nowhere when
// it is a file system in memory or a folder that is not there: not to
// another folder the user did not choose.
TEST(SpillFile, IsMadeOnALocalDiskOnly) {
  const char* was = std::getenv("TMPDIR");
  const std::string before = was ? was : "";
  const std::string own = std::filesystem::temp_directory_path() / ("spill-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(own);
  struct statfs ownFs {}, shmFs {};
  const bool ownOnDisk = ::statfs(own.c_str(), &ownFs) == 0 && ownFs.f_type != TMPFS_MAGIC;
  const bool shmInMemory = ::statfs("/dev/shm", &shmFs) == 0 && shmFs.f_type == TMPFS_MAGIC;
  const struct {
    std::string tmpdir;
    bool applies, inside;
  } cases[] = {
      {own, ownOnDisk, true},
      {"/dev/shm", shmInMemory, false},
      {own + "/not-there", true, false},
  };
  for (const auto& c : cases) {
    if (!c.applies) continue;
    ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
    SpillFile file;
    SpillableVector<char> bytes(kMappedFrom, 'b');
    const bool moved = file.Move(bytes);
    const std::string where = MappingAt(bytes.data()).file;
    EXPECT_EQ(moved, c.inside) << c.tmpdir << ": " << where;
    EXPECT_EQ(moved && where.rfind(c.tmpdir + "/", 0) == 0, c.inside) << c.tmpdir << ": " << where;
    EXPECT_EQ(bytes.back(), 'b');
  }
  if (was) ::setenv("TMPDIR", before.c_str(), 1);
  else ::unsetenv("TMPDIR");
  std::filesystem::remove_all(own);
}

}  // namespace
}  // namespace dwg
