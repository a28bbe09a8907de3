#include "file_safety/file_save.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "scanner/failure.h"
#include "file_safety/signal_cleanup.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace dwg {
namespace {

namespace fs = std::filesystem;

class SaveFileTest : public ::testing::Test {
 protected:
  // Saves `content`; returns the error text, or "" on success.
  std::string Save(const std::string& path, const std::string& content = "new content") {
    try {
      SaveFile(path, [&](ByteSink& sink) { sink.Write(content); });
      return "";
    } catch (const Failure& error) {
      return error.what();
    }
  }
  std::size_t EntriesInFolder() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.Root()), fs::directory_iterator()));
  }
  // A private device node (never the machine's own), as root only.
  bool MakeDevice(const std::string& path, unsigned minor) {
    return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
  }
  test::TempDir dir;
};

TEST_F(SaveFileTest, ReplacesAnExistingLongerFileWholeAndKeepsNamesAsGiven) {
  const std::string path = dir.Path("out.txt");
  test::WriteFileBytes(path, std::string(1000, 'x'));
  EXPECT_EQ(Save(path, "short"), "");
  EXPECT_EQ(test::ReadFileBytes(path), "short");

  EXPECT_EQ(Save(dir.Path("noextension")), "");
  EXPECT_EQ(test::ReadFileBytes(dir.Path("noextension")), "new content");
  EXPECT_EQ(EntriesInFolder(), 2u);  // no temporary file left behind
}

TEST_F(SaveFileTest, NamesThatCannotBeWrittenAreCannotCreateAndChangeNothing) {
  const std::string readOnly = dir.Path("readonly.txt");
  test::WriteFileBytes(readOnly, "keep me");
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(dir.Path("folder"));

  for (const std::string& name : {dir.Path("missing/out.txt"), readOnly, dir.Path("folder"), std::string()}) {
    EXPECT_EQ(Save(name), "Cannot create file " + name);
  }
  EXPECT_EQ(test::ReadFileBytes(readOnly), "keep me");
  EXPECT_TRUE(fs::is_directory(dir.Path("folder")));
  EXPECT_EQ(EntriesInFolder(), 2u);
}

TEST_F(SaveFileTest, AWriteThatFailsPartWayLeavesThePreviousFileWhole) {
  const std::string path = dir.Path("out.txt");
  test::WriteFileBytes(path, "previous");
  EXPECT_THROW(SaveFile(path,
                        [&path](ByteSink& sink) {
                          sink.Write("half of it");
                          throw StreamWriteError(path, ENOSPC);
                        }),
               Failure);
  EXPECT_EQ(test::ReadFileBytes(path), "previous");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(SaveFileTest, DevicesAreWrittenDirectlyAndNeverReplaced) {
  if (!MakeDevice(dir.Path("full"), 7) || !MakeDevice(dir.Path("null"), 3)) {
    GTEST_SKIP() << "making device nodes needs root";
  }
  EXPECT_EQ(Save(dir.Path("full")), "Stream write error");
  EXPECT_EQ(Save(dir.Path("null")), "");
  EXPECT_TRUE(fs::is_character_file(dir.Path("full")));
  EXPECT_TRUE(fs::is_character_file(dir.Path("null")));
  EXPECT_EQ(EntriesInFolder(), 2u);
}

TEST_F(SaveFileTest, AWriteRefusedAtTheLastByteLeavesThePreviousFileWhole) {
  const std::string path = dir.Path("out.txt");
  test::WriteFileBytes(path, "previous");
  {
    const test::FileSizeLimit limit(100);
    EXPECT_EQ(Save(path, std::string(150, 'n')), "Stream write error");
  }
  EXPECT_EQ(test::ReadFileBytes(path), "previous");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

// The bytes put on the disk ahead of the commit, where the disk fills part
// of the way: the commit meets the failure again and keeps the previous file,
// or, with room again, goes on where the write stopped (no byte twice).
TEST_F(SaveFileTest, ASyncAheadOfTheCommitThatFailsPartWayIsTheCommitsToSay) {
  const std::string path = dir.Path("out.txt");
  const std::string bytes = std::string(100, 'a') + std::string(50, 'b');
  for (const bool roomAgain : {false, true}) {
    SCOPED_TRACE(roomAgain ? "room again" : "still full");
    test::WriteFileBytes(path, "previous");
    FileSave save(path);
    save.Sink().Write(bytes);
    std::string error;
    {
      const test::FileSizeLimit limit(100);
      save.SyncAhead();
      EXPECT_EQ(test::ReadFileBytes(path), "previous");
      if (!roomAgain) {
        try {
          save.Commit();
        } catch (const Failure& failure) {
          error = failure.what();
        }
      }
    }
    if (roomAgain) save.Commit();
    EXPECT_EQ(error, roomAgain ? "" : "Stream write error");
    EXPECT_EQ(test::ReadFileBytes(path), roomAgain ? bytes : "previous");
  }
  EXPECT_EQ(EntriesInFolder(), 1u);
}

TEST_F(SaveFileTest, ASaveThroughALinkReplacesWhatItPointsToAndKeepsItsPermissions) {
  test::WriteFileBytes(dir.Path("target.txt"), "old");
  fs::permissions(dir.Path("target.txt"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("target.txt", dir.Path("link.txt"));
  fs::create_symlink("later.txt", dir.Path("dangling.txt"));

  EXPECT_EQ(Save(dir.Path("link.txt"), "through the link"), "");
  EXPECT_EQ(Save(dir.Path("dangling.txt"), "made"), "");
  EXPECT_EQ(test::ReadFileBytes(dir.Path("target.txt")), "through the link");
  EXPECT_EQ(fs::status(dir.Path("target.txt")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(test::ReadFileBytes(dir.Path("later.txt")), "made");
  EXPECT_TRUE(fs::is_symlink(dir.Path("link.txt")));
  EXPECT_TRUE(fs::is_symlink(dir.Path("dangling.txt")));
  EXPECT_EQ(EntriesInFolder(), 4u);

  fs::create_symlink("loop", dir.Path("loop"));
  EXPECT_EQ(Save(dir.Path("loop")), "Cannot create file " + dir.Path("loop"));
}

TEST_F(SaveFileTest, TheTemporaryFileHasNoNameUntilItReplacesTheTarget) {
  const int probe = ::open(dir.Root().c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0) GTEST_SKIP() << "this file system has no unnamed files";
  ::close(probe);
  test::WriteFileBytes(dir.Path("out.txt"), "previous");
  std::size_t entriesWhileWriting = 0;
  SaveFile(dir.Path("out.txt"), [&](ByteSink& sink) {
    sink.Write(std::string(1 << 17, 'n'));
    entriesWhileWriting = EntriesInFolder();  // a run killed now leaves nothing behind
  });
  EXPECT_EQ(entriesWhileWriting, 1u);
  EXPECT_EQ(test::ReadFileBytes(dir.Path("out.txt")), std::string(1 << 17, 'n'));
}

TEST_F(SaveFileTest, TheProgramsOwnDescriptorsAreWrittenWhereTheyStand) {
  // A file opened for appending, as "program >> file" does, reached as /dev/fd/N.
  const std::string path = dir.Path("appended.log");
  test::WriteFileBytes(path, "earlier\n");
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Save("/dev/fd/" + std::to_string(fd), "added\n"), "");
  ::close(fd);
  EXPECT_EQ(test::ReadFileBytes(path), "earlier\nadded\n");
  EXPECT_EQ(EntriesInFolder(), 1u);
}

}  // namespace
}  // namespace dwg

namespace dwg {
namespace {

// A temporary whose making hangs in the system (a dead mount) holds nothing a
// signal needs: SIGTERM ends the process at once, and what it had made goes.
TEST(SignalCleanup, ASignalEndsTheRunWhileATemporaryIsStillBeingMade) {
  test::TempDir dir;
  const std::string path = dir.Path(".save-hung");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    EndCleanlyOnSignals();
    std::thread([&] {
      CreateTemporary(path, [&] {
        ::close(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
        ::sleep(60);  // the call that never returns
        return true;
      });
    }).detach();
    // Meanwhile the run goes on making and settling temporaries: once the
    // signal is being handled, that waits for the end rather than fail and
    // end the run first, with another status.
    for (;;) {
      ::usleep(20000);
      if (!CreateTemporary(path + "-next", [] { return true; })) ::_exit(3);
      SettleTemporary(path + "-next", [] {});
    }
  }
  for (int i = 0; i < 6000 && ::access(path.c_str(), F_OK) != 0; ++i) ::usleep(10000);
  ASSERT_EQ(::access(path.c_str(), F_OK), 0);
  ::kill(child, SIGTERM);
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 3000 && (ended = ::waitpid(child, &status, WNOHANG)) == 0; ++i) ::usleep(10000);
  if (ended == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "the signal did not end the process within 30 s";
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace dwg
