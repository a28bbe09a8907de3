// dwg2pads on a hostile system: one file under several names, reads that
// fail, links planted by other users, file systems without unnamed files,
// signals part-way, no /proc, other users' groups, too few threads. These
// need root and FUSE; each set-up is undone afterwards.

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "converter/converter_run.h"
#include "support/drawing_bytes.h"
#include "support/sample_drawings.h"
#include "support/run_program.h"
#include "support/system_setup.h"
#include "support/temp_dir.h"

namespace dwg {
namespace {

namespace fs = std::filesystem;
using test::DrawingBytes;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the sanitizer's runtime wants /proc and plenty of address space
#else
constexpr bool kSanitized = false;
#endif

test::ProgramRun Dwg2Pads(const std::vector<std::string>& args, const test::EnvironmentChanges& environment = {}) {
  return test::RunProgram(DWG2PADS_PATH, args, environment);
}

// dwg2pads run by a shell that first does `setup` (ulimit -v 200000, say),
// with `args` after it, then `more` (the drawings).
test::ProgramRun Dwg2PadsAfter(const std::string& setup, std::vector<std::string> args,
                               const std::vector<std::string>& more = {}) {
  args.insert(args.begin(), {"-c", setup + " && exec \"$0\" \"$@\"", DWG2PADS_PATH});
  args.insert(args.end(), more.begin(), more.end());
  return test::RunProgram("/bin/sh", args);
}

// Drawings of random records from the seeds 1 to `count`, in `folder`,
// named PREFIX<seed>.dwg.
std::vector<std::string> RandomDrawings(const std::string& folder, const std::string& prefix, std::uint32_t count,
                                        std::size_t records) {
  std::vector<std::string> drawings;
  for (std::uint32_t seed = 1; seed <= count; ++seed) {
    drawings.push_back(folder + "/" + prefix + std::to_string(seed) + ".dwg");
    test::WriteFileBytes(drawings.back(), test::RandomDrawing(seed, records));
  }
  return drawings;
}

// A drawing of `lines` line records: 16 bytes each after the 80 of the header.
std::string Lines(int lines) {
  DrawingBytes drawing = DrawingBytes().Header(1000, 1000);
  for (int i = 0; i < lines; ++i) drawing.Line(static_cast<std::int16_t>(i % 900), 1, 5, 7);
  return drawing.Bytes();
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class HostileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  }
  test::TempDir dir;
};

TEST_F(HostileSystemTest, OneFileUnderTwoNamesIsNeverBothReadAndWritten) {
  fs::create_directories(dir.Path("src"));
  test::WriteFileBytes(dir.Path("src/x.dwg"), Lines(3));
  test::WriteFileBytes(dir.Path("src/d.txt"), Lines(2));  // a drawing named like a PADS file
  fs::create_hard_link(dir.Path("src/x.dwg"), dir.Path("src/hard.txt"));
  const test::BindMount alias(dir.Path("src"), dir.Path("alias"));
  ASSERT_TRUE(alias.Ready());

  struct Row {
    std::vector<std::string> args;  ///< "@" is the test folder
    std::string clash;              ///< what the message says of the two names
  };
  const std::vector<Row> rows{
      {{"@/src/x.dwg", "-o", "@/alias/x.dwg"}, "drawing @/src/x.dwg and @/alias/x.dwg (from @/src/x.dwg)"},
      {{"@/src/x.dwg", "-o", "@/src/hard.txt"}, "drawing @/src/x.dwg and @/src/hard.txt (from @/src/x.dwg)"},
      {{"-d", "@/alias", "@/src/d.txt"}, "drawing @/src/d.txt and @/alias/d.txt (from @/src/d.txt)"},
      {{"@/src/x.dwg", "-o", "@/src/o.txt", "--log", "@/alias/o.txt"},
       "@/src/o.txt (from @/src/x.dwg) and @/alias/o.txt (from @/src/x.dwg)"},
  };
  const auto expand = [&](std::string text) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir.Root().string());
    return text;
  };
  const std::vector<std::string> before = Entries(dir.Path("src"));
  for (const Row& row : rows) {
    std::vector<std::string> args;
    for (const std::string& arg : row.args) args.push_back(expand(arg));
    const test::ProgramRun run = Dwg2Pads(args);
    EXPECT_EQ(run.status, 2) << run.output;
    EXPECT_EQ(run.output, "dwg2pads: " + expand(row.clash) + " are the same file; nothing was written\n");
  }
  EXPECT_EQ(Entries(dir.Path("src")), before);
  EXPECT_EQ(test::ReadFileBytes(dir.Path("src/x.dwg")), Lines(3));
  EXPECT_EQ(test::ReadFileBytes(dir.Path("src/d.txt")), Lines(2));

  // One drawing under two names is only read twice: both convert.
  fs::create_hard_link(dir.Path("src/x.dwg"), dir.Path("src/y.dwg"));
  const test::ProgramRun run = Dwg2Pads({"-d", dir.Path("out"), dir.Path("src/x.dwg"), dir.Path("alias/y.dwg")});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Entries(dir.Path("out")), (std::vector<std::string>{"x.txt", "y.txt"}));
}

// As on FAT: X.DWG and x.dwg are one file.
TEST_F(HostileSystemTest, NamesThatDifferOnlyInCaseAreOneFileWhereTheFileSystemSaysSo) {
  fs::create_directories(dir.Path("root/o"));
  test::WriteFileBytes(dir.Path("root/x.dwg"), Lines(3));
  const test::TestFileSystem nocase({"nocase", dir.Path("root")}, dir.Path("v"));
  ASSERT_TRUE(nocase.Ready());
  fs::create_directories(dir.Path("a"));
  test::WriteFileBytes(dir.Path("a/x.DWG"), Lines(1));
  test::WriteFileBytes(dir.Path("a/X.DWG"), Lines(2));

  test::ProgramRun run = Dwg2Pads({"-o", dir.Path("v/X.DWG"), dir.Path("v/x.dwg")});
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_EQ(test::ReadFileBytes(dir.Path("root/x.dwg")), Lines(3));

  // Two new outputs that turn out to be one file: the second is refused.
  run = Dwg2Pads({"-d", dir.Path("v/o"), dir.Path("a/x.DWG"), dir.Path("a/X.DWG")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "[1/2] " + dir.Path("a/x.DWG") + ": converted\n[2/2] " + dir.Path("a/X.DWG") +
                            ": Cannot create file " + dir.Path("v/o/X.txt") +
                            "\ndwg2pads: 1 of 2 drawings converted, 1 failed\n");
  EXPECT_EQ(Entries(dir.Path("root/o")), std::vector<std::string>{"x.txt"});
  ASSERT_EQ(Dwg2Pads({"-o", dir.Path("first.txt"), dir.Path("a/x.DWG")}).status, 0);
  EXPECT_EQ(test::ReadFileBytes(dir.Path("root/o/x.txt")), test::ReadFileBytes(dir.Path("first.txt")));

  // Two workers finishing at once: still one of them, never both.
  for (int attempt = 0; attempt < 8; ++attempt) {
    fs::remove_all(dir.Path("v/j"));  // through the mount, so that its caches know
    run = Dwg2Pads({"-d", dir.Path("v/j"), "-j", "2", dir.Path("a/x.DWG"), dir.Path("a/X.DWG")});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("1 of 2 drawings converted, 1 failed"), std::string::npos) << run.output;
  }
}

TEST_F(HostileSystemTest, AReadThatFailsIsAnErrorNeverTheEndOfTheDrawing) {
  const std::string drawing = Lines(100000);  // 1.6 MB; reads fail from 512 KiB on
  test::WriteFileBytes(dir.Path("d.dwg"), drawing);
  const test::TestFileSystem failing({"failing", dir.Path("d.dwg"), std::to_string(512 * 1024)}, dir.Path("m"));
  ASSERT_TRUE(failing.Ready());
  test::WriteFileBytes(dir.Path("good.dwg"), Lines(1));
  for (const char* name : {"d.txt", "d.log", "d.json"}) test::WriteFileBytes(dir.Path(name), "previous");

  const std::string bad = dir.Path("m/d.dwg");
  test::ProgramRun run = Dwg2Pads({"-o", dir.Path("d.txt"), "--log", dir.Path("d.log"), "--report",
                                   dir.Path("d.json"), "--strict", bad});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "dwg2pads: Cannot read file " + bad + "\n");
  for (const char* name : {"d.txt", "d.log", "d.json"}) EXPECT_EQ(test::ReadFileBytes(dir.Path(name)), "previous");

  run = Dwg2Pads({"-d", dir.Path("out"), "--write", "pads,report", bad, dir.Path("good.dwg")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "[1/2] " + bad + ": Cannot read file " + bad + "\n[2/2] " + dir.Path("good.dwg") +
                            ": converted\ndwg2pads: 1 of 2 drawings converted, 1 failed; nothing lost\n");
  EXPECT_EQ(Entries(dir.Path("out")), (std::vector<std::string>{"good.json", "good.txt"}));

  // This file system gives every file inode 0: no reason to take two files for one.
  const std::string small = DrawingBytes().Header(10, 10).Line(1, 1, 1, 1).WriteTo(dir.Path("small.dwg"));
  const test::TestFileSystem zero({"failing", small, "1000000"}, dir.Path("z"));
  ASSERT_TRUE(zero.Ready());
  for (int run = 0; run < 2; ++run) EXPECT_EQ(Dwg2Pads({dir.Path("z/small.dwg"), "-o", dir.Path("z/o.txt")}).status, 0);
}

// A file system that keeps no modes of its own choosing and cannot sync a
// folder: a file whose mode cannot be kept is not replaced, and a save whose
// folder cannot be synced says so, not that writing failed.
TEST_F(HostileSystemTest, ASaveSaysWhatHappenedWhenModesOrFolderSyncsFail) {
  const std::string drawing = DrawingBytes().Header(10, 10).Line(1, 1, 1, 1).WriteTo(dir.Path("in.dwg"));
  const test::TestFileSystem stubborn({"stubborn", drawing}, dir.Path("m"));
  ASSERT_TRUE(stubborn.Ready());
  test::WriteFileBytes(dir.Path("m/old.txt"), "previous");
  test::ProgramRun run = Dwg2Pads({"-o", dir.Path("m/old.txt"), drawing});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "dwg2pads: Cannot create file " + dir.Path("m/old.txt") + "\n");
  EXPECT_EQ(test::ReadFileBytes(dir.Path("m/old.txt")), "previous");

  run = Dwg2Pads({"-o", dir.Path("m/new.txt"), drawing});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "dwg2pads: Saved " + dir.Path("m/new.txt") + ", but its folder could not be synced: Input/output error\n");
  EXPECT_EQ(test::ReadFileBytes(dir.Path("m/new.txt")).rfind("*PADS-POWERLOGIC-V4.0*", 0), 0u);

  // A batch syncs a drawing's folder once, after all its outputs are in
  // place: the failure names the first of them, and the drawing failed.
  run = Dwg2Pads({"-d", dir.Path("m"), "--write", "pads,log", drawing});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "[1/1] " + drawing + ": Saved " + dir.Path("m/in.log") +
                            ", but its folder could not be synced: Input/output error\n"
                            "dwg2pads: 0 of 1 drawings converted, 1 failed\n");
  EXPECT_EQ(test::ReadFileBytes(dir.Path("m/in.txt")).rfind("*PADS-POWERLOGIC-V4.0*", 0), 0u);
  EXPECT_NE(test::ReadFileBytes(dir.Path("m/in.log")), "");
}

TEST_F(HostileSystemTest, ALinkAnotherUserPlantedInASharedStickyFolderIsNotFollowed) {
  const test::KernelSetting protect("/proc/sys/fs/protected_symlinks", "1");
  ASSERT_TRUE(protect.Ready());
  const std::string drawing = DrawingBytes().Header(10, 10).Line(1, 1, 1, 1).WriteTo(dir.Path("in.dwg"));
  const std::string shared = dir.Path("shared");
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  test::WriteFileBytes(dir.Path("victim.txt"), "keep");
  fs::create_symlink(dir.Path("victim.txt"), shared + "/planted.txt");
  fs::create_symlink(dir.Path("made.txt"), shared + "/dangling.txt");
  fs::create_symlink(dir.Path("mine.txt"), shared + "/own.txt");
  fs::create_symlink("/proc/self/fd/1", shared + "/output.txt");  // whatever the program's output is
  for (const char* link : {"/planted.txt", "/dangling.txt", "/output.txt"}) {
    ASSERT_EQ(::lchown((shared + link).c_str(), 65534, 65534), 0);
  }

  for (const char* link : {"/planted.txt", "/dangling.txt", "/output.txt"}) {
    const test::ProgramRun run = Dwg2Pads({"-o", shared + link, drawing});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "dwg2pads: Cannot create file " + shared + link + ": Permission denied\n");
  }
  EXPECT_EQ(test::ReadFileBytes(dir.Path("victim.txt")), "keep");
  EXPECT_FALSE(fs::exists(dir.Path("made.txt")));
  EXPECT_EQ(Dwg2Pads({"-o", shared + "/own.txt", drawing}).status, 0);  // a link of one's own is followed
  EXPECT_TRUE(fs::is_regular_file(dir.Path("mine.txt")));
}

// Another user's file or FIFO planted in a shared sticky folder is refused as
// the kernel refuses the shell's `>` under fs.protected_regular and
// fs.protected_fifos: never replaced (keeping its owner, and a mode that lets
// them rewrite it) nor filled.
TEST_F(HostileSystemTest, AFileOrFifoAnotherUserPlantedInASharedStickyFolderIsRefused) {
  const test::KernelSetting regular("/proc/sys/fs/protected_regular", "2");
  const test::KernelSetting fifos("/proc/sys/fs/protected_fifos", "1");
  ASSERT_TRUE(regular.Ready() && fifos.Ready());
  const std::string drawing = DrawingBytes().Header(10, 10).Line(1, 1, 1, 1).WriteTo(dir.Path("in.dwg"));
  const std::string shared = dir.Path("shared");
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
  test::WriteFileBytes(shared + "/planted.txt", "theirs");
  ASSERT_EQ(::chmod((shared + "/planted.txt").c_str(), 0666), 0);
  ASSERT_EQ(::mkfifo((shared + "/planted.kicad_sch").c_str(), 0666), 0);
  for (const char* name : {"/planted.txt", "/planted.kicad_sch"}) {
    ASSERT_EQ(::chown((shared + name).c_str(), 65534, 65534), 0);
  }
  // Open for reading and writing, so that a writer would not wait for a reader.
  const int fifo = ::open((shared + "/planted.kicad_sch").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(fifo, 0);
  // The shell is refused the same files: the kernel's rule, as this test sets it.
  EXPECT_NE(test::RunProgram("/bin/sh", {"-c", "echo x > \"$0\"", shared + "/planted.txt"}).status, 0);

  test::ProgramRun run = Dwg2Pads({"-o", shared + "/planted.txt", drawing});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "dwg2pads: Cannot create file " + shared + "/planted.txt\n");
  run = Dwg2Pads({"-o", shared + "/mine.txt", "--kicad", shared + "/planted.kicad_sch", drawing});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "dwg2pads: Cannot create file " + shared + "/planted.kicad_sch\n");
  // As the PADS file, which is written after the scan where it stands: the
  // log is not replaced either.
  run = Dwg2Pads({"-o", shared + "/planted.kicad_sch", "--log", dir.Path("mine.log"), drawing});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "dwg2pads: Cannot create file " + shared + "/planted.kicad_sch\n");
  EXPECT_FALSE(fs::exists(dir.Path("mine.log")));
  char byte = 0;
  EXPECT_EQ(::read(fifo, &byte, 1), -1);  // nothing arrived
  ::close(fifo);
  struct stat planted {};
  ASSERT_EQ(::stat((shared + "/planted.txt").c_str(), &planted), 0);
  EXPECT_EQ(planted.st_uid, 65534u);
  EXPECT_EQ(test::ReadFileBytes(shared + "/planted.txt"), "theirs");

  // A file of one's own there, or another user's in a folder that is not shared, is replaced as before.
  EXPECT_EQ(Dwg2Pads({"-o", shared + "/mine.txt", drawing}).status, 0);
  fs::permissions(shared, fs::perms::sticky_bit, fs::perm_options::remove);
  EXPECT_EQ(Dwg2Pads({"-o", shared + "/planted.txt", drawing}).status, 0);
}

// A file system without unnamed temporary files (FUSE) and a drawing whose
// reads hang (for 2 s: a read already sent to FUSE is waited for): each signal ends the run part-way, with its own status, and
// takes every temporary with it.
TEST_F(HostileSystemTest, SignalsPartWayLeaveNoTemporaryAndTemporariesArePrivate) {
  test::WriteFileBytes(dir.Path("d.dwg"), Lines(100000));
  const test::TestFileSystem slow({"failing", dir.Path("d.dwg"), std::to_string(512 * 1024), "2"}, dir.Path("m"));
  ASSERT_TRUE(slow.Ready());
  fs::create_directory(dir.Path("tmp"));
  for (const char* name : {"m/d.log", "m/d.png"}) {  // their new bytes are no one else's either
    test::WriteFileBytes(dir.Path(name), "private");
    fs::permissions(dir.Path(name), fs::perms::owner_read | fs::perms::owner_write);
  }
  // The run's temporary log, once it is there: the run is then surely under
  // way, its signals handled, and its slow read ahead of it.
  const auto awaitTemporary = [&] {
    for (int i = 0; i < 2400; ++i) {
      for (const std::string& name : Entries(dir.Path("m"))) {
        if (name.rfind(".save-", 0) == 0) return dir.Path("m/" + name);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return std::string();
  };
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    test::StartedProgram program(DWG2PADS_PATH, {"--log", dir.Path("m/d.log"), "--png", dir.Path("m/d.png"),
                                                 dir.Path("m/d.dwg")},
                                 {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", dir.Path("tmp")}});
    const std::string temporary = awaitTemporary();
    ASSERT_FALSE(temporary.empty()) << "no temporary log while the scan runs";
    EXPECT_EQ(fs::status(temporary).permissions() & fs::perms::mask, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Entries(dir.Path("tmp")).size(), 1u);  // the run's private runtime folder

    program.Signal(signal);
    const test::ProgramRun run = program.Wait();
    EXPECT_EQ(run.signal, signal) << run.output;
    EXPECT_EQ(Entries(dir.Path("m")), (std::vector<std::string>{"d.dwg", "d.log", "d.png"}));
    EXPECT_EQ(test::ReadFileBytes(dir.Path("m/d.log")), "private");
    EXPECT_EQ(test::ReadFileBytes(dir.Path("m/d.png")), "private");
    EXPECT_TRUE(Entries(dir.Path("tmp")).empty());
  }

  // Started with SIGHUP ignored (nohup): it stays ignored, the run goes on to its end.
  test::StartedProgram nohup("/bin/sh", {"-c", "trap '' HUP; exec \"$0\" \"$@\"", DWG2PADS_PATH, "--log",
                                         dir.Path("m/d.log"), dir.Path("m/d.dwg")});
  ASSERT_FALSE(awaitTemporary().empty()) << "no temporary log while the scan runs";
  nohup.Signal(SIGHUP);
  const test::ProgramRun run = nohup.Wait();
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.output, "dwg2pads: Cannot read file " + dir.Path("m/d.dwg") + "\n");  // the slow read fails at last
}

// Where no thread of ours can start (a process limit), a signal still takes
// every temporary with it; and a run killed outright (SIGKILL) leaves its
// private folder, which the next run removes.
TEST_F(HostileSystemTest, TemporariesGoWithoutASignalThreadAndAfterAKill) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's runtime starts threads of its own";
  fs::permissions(dir.Root(), fs::perms::all);
  test::WriteFileBytes(dir.Path("d.dwg"), Lines(100000));
  fs::permissions(dir.Path("d.dwg"), fs::perms::all);
  const test::TestFileSystem slow({"failing", dir.Path("d.dwg"), std::to_string(512 * 1024), "2"}, dir.Path("m"));
  ASSERT_TRUE(slow.Ready());
  const auto temporaries = [&] {
    std::vector<std::string> found;
    for (const std::string& name : Entries(dir.Path("m"))) {
      if (name.rfind(".save-", 0) == 0) found.push_back(name);
    }
    return found;
  };
  test::StartedProgram limited("/usr/bin/setpriv",
                               {"--reuid=65534", "--regid=65534", "--clear-groups", "/bin/bash", "-c",
                                "ulimit -u 1 && exec \"$0\" \"$@\"", DWG2PADS_PATH, "--log", dir.Path("m/d.log"),
                                dir.Path("m/d.dwg")});
  for (int i = 0; i < 2400 && temporaries().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_FALSE(temporaries().empty()) << "no temporary log while the scan runs";
  limited.Signal(SIGTERM);
  test::ProgramRun run = limited.Wait();
  EXPECT_EQ(run.signal, SIGTERM) << run.output;
  EXPECT_TRUE(temporaries().empty());

  fs::create_directory(dir.Path("tmp"));
  const test::EnvironmentChanges environment{{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", dir.Path("tmp")}};
  test::StartedProgram killed(DWG2PADS_PATH, {"--png", dir.Path("d.png"), dir.Path("m/d.dwg")}, environment);
  for (int i = 0; i < 2400 && Entries(dir.Path("tmp")).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  ASSERT_EQ(Entries(dir.Path("tmp")).size(), 1u);
  killed.Signal(SIGKILL);
  EXPECT_EQ(killed.Wait().signal, SIGKILL);
  ASSERT_EQ(Entries(dir.Path("tmp")).size(), 1u);  // left behind
  const std::string other = dir.Path("tmp/dwg2pads-other");  // not one of ours: stays
  fs::create_directory(other);
  const std::string small = DrawingBytes().Header(10, 10).Line(1, 1, 1, 1).WriteTo(dir.Path("small.dwg"));
  run = Dwg2Pads({"--png", dir.Path("small.png"), small}, environment);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(Entries(dir.Path("tmp")), (std::vector<std::string>{"dwg2pads-other"}));
}

TEST_F(HostileSystemTest, ANewFileGetsTheModeTheFoldersDefaultAclGives) {
  const std::string drawing = DrawingBytes().Header(10, 10).Line(1, 1, 1, 1).WriteTo(dir.Path("in.dwg"));
  fs::create_directory(dir.Path("shared"));
  ASSERT_EQ(test::RunProgram("/usr/bin/setfacl", {"-d", "-m", "u::rwx,g::rwx,o::---", dir.Path("shared")}).status, 0);
  const test::ProgramRun run =
      test::RunProgram("/bin/sh", {"-c", "umask 022 && exec \"$0\" \"$@\"", DWG2PADS_PATH, "-o",
                                   dir.Path("shared/a.txt"), "--log", dir.Path("shared/a.log"), drawing});
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* name : {"shared/a.txt", "shared/a.log"}) {
    EXPECT_EQ(fs::status(dir.Path(name)).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write)
        << name;
  }
}

// The PADS file's line items wait on disk while its texts are written; on
// the file system the file goes to, the two never take more than the file
// alone: a disk with just room for the file still takes it.
TEST_F(HostileSystemTest, APadsFileFitsWhereOnlyItHasRoomThoughItsLineItemsWaitOnTheSameDisk) {
  const std::string drawing = dir.Path("in.dwg");
  test::WriteFileBytes(drawing, Lines(60000));
  ASSERT_EQ(Dwg2Pads({"-o", dir.Path("expected.txt"), drawing}).status, 0);
  const std::uintmax_t size = fs::file_size(dir.Path("expected.txt"));
  fs::create_directory(dir.Path("small"));
  // A file system of the file's size and a little, in a mount namespace of
  // its own (gone with the run), holding the temporary files too.
  const std::string room = std::to_string((size + 4095) / 4096 * 4 + 16) + "k";
  const test::ProgramRun run = test::RunProgram(
      "/usr/bin/unshare", {"-m", "/bin/sh", "-c",
                           "mount -t tmpfs -o size=$1 tmpfs \"$2\" && TMPDIR=\"$2\" \"$3\" -o \"$2/out.txt\" \"$4\" && "
                           "cmp \"$2/out.txt\" \"$5\"",
                           "sh", room, dir.Path("small"), DWG2PADS_PATH, drawing, dir.Path("expected.txt")});
  EXPECT_EQ(run.status, 0) << run.output << " (room " << room << " for " << size << " bytes)";
}

TEST_F(HostileSystemTest, SavesWorkWithoutProc) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's runtime needs /proc";
  const std::string drawing = DrawingBytes().Header(10, 10).Line(1, 1, 1, 1).WriteTo(dir.Path("in.dwg"));
  test::WriteFileBytes(dir.Path("out.txt"), "previous");
  const test::ProgramRun run = test::RunProgram(
      "/usr/bin/unshare", {"-m", "/bin/sh", "-c", "umount -l /proc && exec \"$0\" \"$@\"", DWG2PADS_PATH, "-o",
                           dir.Path("out.txt"), "--log", dir.Path("new.log"), drawing});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(test::ReadFileBytes(dir.Path("out.txt")).rfind("*PADS-POWERLOGIC-V4.0*", 0), 0u);
  EXPECT_TRUE(fs::is_regular_file(dir.Path("new.log")));
  EXPECT_EQ(Entries(dir.Root().string()), (std::vector<std::string>{"in.dwg", "new.log", "out.txt"}));
}

TEST_F(HostileSystemTest, AGroupMembersSaveKeepsTheFilesGroupAndMode) {
  fs::permissions(dir.Root(), fs::perms::all);
  const std::string drawing = DrawingBytes().Header(10, 10).Line(1, 1, 1, 1).WriteTo(dir.Path("in.dwg"));
  fs::permissions(drawing, fs::perms::all);
  test::WriteFileBytes(dir.Path("out.txt"), "previous");
  ASSERT_EQ(::chown(dir.Path("out.txt").c_str(), 0, 4242), 0);
  ::chmod(dir.Path("out.txt").c_str(), 0664);
  const test::ProgramRun run = test::RunProgram(
      "/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--groups=4242", DWG2PADS_PATH, "-o",
                           dir.Path("out.txt"), drawing});
  EXPECT_EQ(run.status, 0) << run.output;
  struct stat status {};
  ASSERT_EQ(::stat(dir.Path("out.txt").c_str(), &status), 0);
  EXPECT_EQ(status.st_gid, 4242u);
  EXPECT_EQ(status.st_mode & 07777, 0664u);
  EXPECT_EQ(test::ReadFileBytes(dir.Path("out.txt")).rfind("*PADS-POWERLOGIC-V4.0*", 0), 0u);
}

// Too few file descriptors for every worker to open the plot's font files:
// the fonts are read once, before any worker draws, so every picture is the
// one a single worker draws; never one in another face.
TEST_F(HostileSystemTest, PicturesUnderAFileDescriptorLimitAreDrawnInThePlotFont) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's runtime needs descriptors of its own";
  const std::vector<std::string> drawings = RandomDrawings(dir.Root().string(), "r", 8, 300);
  const auto batch = [&](const std::string& limit, const std::string& out) {
    return Dwg2PadsAfter("ulimit -n " + limit, {"-d", dir.Path(out), "-j", "2", "--write", "png,pdf"}, drawings);
  };
  const test::ProgramRun free = batch("1024", "free");
  ASSERT_EQ(free.status, 0) << free.output;
  // From too few descriptors for anything to room for two workers' drawings,
  // saves and temporaries but not for each worker's own font files: a
  // picture written is the one a single worker draws; a drawing that could
  // not be done says why.
  std::size_t written = 0;
  for (const char* limit : {"8", "10", "12", "16"}) {
    SCOPED_TRACE(limit);
    const std::string out = std::string("limited") + limit;
    const test::ProgramRun limited = batch(limit, out);
    EXPECT_NE(limited.status, 2) << limited.output;
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
      const std::string drawing = "r" + std::to_string(seed);
      const bool converted = limited.output.find(drawing + ".dwg: converted\n") != std::string::npos;
      EXPECT_TRUE(converted || limited.output.find(drawing + ".dwg: Cannot ") != std::string::npos) << limited.output;
      for (const char* kind : {".png", ".pdf"}) {
        const std::string name = "/" + drawing + kind;
        if (!fs::exists(dir.Path(out) + name)) continue;
        ++written;
        EXPECT_TRUE(test::ReadFileBytes(dir.Path(out) + name) == test::ReadFileBytes(dir.Path("free") + name))
            << out << name;
      }
    }
  }
  EXPECT_GT(written, 16u);
}

// Font files that cannot be opened at all: the pictures fail, saying why,
// rather than being drawn in whatever face Qt finds instead; the rest of the
// drawing's outputs are not written either. The fonts are the test's own (a
// fontconfig set-up of its own over the two faces the plot asks for), so
// that whatever else the machine has installed plays no part; fontconfig
// meets them with its cache of them cold (it must read them, and cannot)
// and warm (it lists them, and Qt cannot read them).
TEST_F(HostileSystemTest, PicturesWhoseFontCannotBeReadFailSayingWhy) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's runtime must come first of the preloaded libraries";
  const std::string drawing = DrawingBytes().Header(10, 10).Text(1, 1, 0, "T").WriteTo(dir.Path("d.dwg"));
  fs::create_directories(dir.Path("fonts"));
  for (const char* face : {"LiberationMono-Regular.ttf", "LiberationSans-Regular.ttf"}) {
    fs::copy_file(std::string("/usr/share/fonts/truetype/liberation/") + face, dir.Path(std::string("fonts/") + face));
  }
  test::WriteFileBytes(dir.Path("fonts.conf"),
                       "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                       "<fontconfig>\n  <dir>" + dir.Path("fonts") + "</dir>\n  <cachedir>" + dir.Path("cache") +
                       "</cachedir>\n  <include ignore_missing=\"yes\">/etc/fonts/conf.d/30-metric-aliases.conf</include>\n"
                       "</fontconfig>\n");
  const test::EnvironmentChanges ownFonts{{"FONTCONFIG_FILE", dir.Path("fonts.conf")}, {"FONTCONFIG_PATH", std::nullopt}};
  test::EnvironmentChanges failing = ownFonts;
  failing.push_back({"LD_PRELOAD", FAILING_FONT_FILES_PATH});
  const std::vector<std::string> args{"-o", dir.Path("d.txt"), "--png", dir.Path("d.png"), drawing};
  const auto expectFailureSayingWhy = [&] {
    const test::ProgramRun run = Dwg2Pads(args, failing);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(run.output.rfind("dwg2pads: Cannot load font", 0), 0u) << run.output;
    EXPECT_NE(run.output.find("Too many open files"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(dir.Path("d.png")));
    EXPECT_FALSE(fs::exists(dir.Path("d.txt")));
  };
  {
    SCOPED_TRACE("cold cache");
    expectFailureSayingWhy();
  }
  // The same fonts, readable: drawn, and fontconfig's cache of them made.
  const test::ProgramRun readable = Dwg2Pads(args, ownFonts);
  ASSERT_EQ(readable.status, 0) << readable.output;
  ASSERT_TRUE(fs::exists(dir.Path("d.png")));
  fs::remove(dir.Path("d.png"));
  fs::remove(dir.Path("d.txt"));
  ASSERT_FALSE(fs::is_empty(dir.Path("cache")));
  {
    SCOPED_TRACE("warm cache");
    expectFailureSayingWhy();
  }
}

// Workers drawing pictures in an address space too small for all of them
// at once: the workers are fitted to it (fontconfig and FreeType do not
// survive a failed allocation), and what still finds no memory (the
// pictures' scratch images, their glyphs' and slants' pixels, the PNG's
// compressor) is tried again alone. No crash: a drawing that fails alone
// says why, and every picture written is the one a run without a limit
// writes, also after a drawing before it ran out on the same worker.
TEST_F(HostileSystemTest, PicturesUnderAnAddressSpaceLimitAreWholeOrFailSayingWhy) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's runtime reserves more address space than the limit";
  const std::vector<std::string> drawings = RandomDrawings(dir.Root().string(), "r", 200, 3000);
  const auto batch = [&](const std::string& limit, const std::string& workers, const std::string& out) {
    return Dwg2PadsAfter("ulimit -v " + limit, {"-d", dir.Path(out), "--write", "png", "-j", workers}, drawings);
  };
  ASSERT_EQ(batch("unlimited", "3", "free").status, 0);
  for (const auto& [limit, workers] :
       {std::pair{"150000", "6"}, std::pair{"170000", "3"}, std::pair{"200000", "6"}, std::pair{"260000", "12"}}) {
    SCOPED_TRACE(std::string("ulimit -v ") + limit + ", -j " + workers);
    const std::string out = std::string("limited") + limit;
    const test::ProgramRun run = batch(limit, workers, out);
    EXPECT_EQ(run.signal, 0) << run.output.substr(run.output.size() > 2000 ? run.output.size() - 2000 : 0);
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
    std::size_t failed = 0;
    for (std::size_t at = 0, end; (end = run.output.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = run.output.substr(at, end - at);
      if (line.rfind("dwg2pads: ", 0) == 0 || line.ends_with(": converted")) continue;
      ++failed;
      EXPECT_TRUE(line.ends_with(": Out of memory") || line.find(": Cannot encode picture ") != std::string::npos)
          << line;
    }
    std::size_t written = 0;
    for (const std::string& name : Entries(dir.Path(out))) {
      ++written;
      EXPECT_TRUE(test::ReadFileBytes(dir.Path(out + "/" + name)) == test::ReadFileBytes(dir.Path("free/" + name)))
          << name;
    }
    EXPECT_EQ(written + failed, drawings.size());
  }
}

// The index's files, planted by another user in a folder the run may write
// to: replaced by the run's own, never kept as theirs (the page's script
// theirs to rewrite later).
TEST_F(HostileSystemTest, TheIndexsFilesPlantedByAnotherUserBecomeTheRunsOwn) {
  const std::string out = dir.Path("out");
  fs::create_directory(out);
  fs::permissions(out, fs::perms::all);  // 0777, not sticky
  const std::string drawing = DrawingBytes().Header(10, 10).Text(1, 1, 0, "T").WriteTo(dir.Path("d.dwg"));
  const char* const indexFiles[] = {"index.html", "index.data.js", "index.texts.js", "index.places.0.js"};
  for (const char* name : indexFiles) {
    const std::string planted = out + "/" + name;
    test::WriteFileBytes(planted, "planted");
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    fs::permissions(planted, fs::perms::all);
  }
  const test::ProgramRun run = Dwg2Pads({"-d", out, "--write", "pads,index", drawing});
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* name : indexFiles) {
    SCOPED_TRACE(name);
    struct stat status {};
    ASSERT_EQ(::stat((out + "/" + name).c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(status.st_mode & 0022, 0u);  // nobody else's to write
    EXPECT_NE(test::ReadFileBytes(out + "/" + name), "planted");
  }
}

// A folder in OUTDIR the run may not read (another user's, lost+found)
// holds none of its entries: passed over, the index written all the same.
TEST_F(HostileSystemTest, AFolderInOutdirThatCannotBeReadIsPassedOverByTheIndex) {
  fs::permissions(dir.Root(), fs::perms::all);
  const std::string out = dir.Path("out");
  fs::create_directories(out + "/lost+found");
  fs::permissions(out, fs::perms::all);
  fs::permissions(out + "/lost+found", fs::perms::owner_all);
  const std::string drawing = DrawingBytes().Header(10, 10).Text(1, 1, 0, "T").WriteTo(dir.Path("d.dwg"));
  fs::permissions(drawing, fs::perms::all);
  const test::ProgramRun run = test::RunProgram(
      "/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", DWG2PADS_PATH, "-d", out, "--write",
                           "pads,index", drawing});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(test::ReadFileBytes(out + "/index.data.js").find("d.dwg"), std::string::npos);
}

// Large drawings for the index (which keeps every text) on two workers in an
// address space that holds one of them at a time: each that runs out beside
// the other is converted again alone, as a run of it alone converts it, and
// the page lists it as converted.
TEST_F(HostileSystemTest, ADrawingTriedAgainAloneConvertsAsARunOfItAloneDoes) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's runtime reserves more address space than the limit";
  std::vector<std::string> drawings;
  for (std::uint32_t seed = 1; seed <= 3; ++seed) {
    drawings.push_back(dir.Path("a" + std::to_string(seed) + ".dwg"));
    test::WriteFileBytes(drawings.back(), test::AnyShapeDrawing(seed, 200000));
  }
  const auto batch = [&](const std::string& workers, const std::string& out) {
    return Dwg2PadsAfter("ulimit -v 200000", {"-d", dir.Path(out), "--write", "pads,png,index", "-j", workers},
                         drawings);
  };
  const test::ProgramRun alone = batch("1", "alone");
  ASSERT_EQ(alone.status, 0) << alone.output;
  const test::ProgramRun two = batch("2", "two");
  EXPECT_EQ(two.status, 0) << two.output;
  EXPECT_NE(two.output.find("dwg2pads: 3 of 3 drawings converted, 0 failed"), std::string::npos) << two.output;
  for (const char* name : {"a1.txt", "a2.png", "a3.txt"}) {
    EXPECT_TRUE(test::ReadFileBytes(dir.Path(std::string("two/") + name)) ==
                test::ReadFileBytes(dir.Path(std::string("alone/") + name)))
        << name;
  }
  // The catalogue holds each as the run of it alone does: its figures, its texts and their places.
  const auto rows = [&](const std::string& out) {
    const test::ProgramRun query = test::RunProgram(
        "/usr/bin/sqlite3", {dir.Path(out + "/index.sqlite"),
                             "SELECT name, lines, outlines, texts, failure, (SELECT count(*) || ' ' || total(x + y + "
                             "coalesce(box_x, 0) + coalesce(box_width, 0)) FROM places p WHERE p.drawing = d.id) "
                             "FROM drawings d ORDER BY name"});
    EXPECT_EQ(query.status, 0) << query.output;
    return query.output;
  };
  EXPECT_EQ(rows("two"), rows("alone"));
  EXPECT_EQ(test::ReadFileBytes(dir.Path("two/index.data.js")).find("Out of memory"), std::string::npos);
}

// Too few descriptors for the workers asked for (ulimit -n): the workers are
// fitted to them, and say so, and every drawing is converted; with too few
// for even one drawing's outputs, each failure says why.
TEST_F(HostileSystemTest, WorkersAreFittedToTheDescriptorsAndAFailureForWantOfThemSaysSo) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's runtime needs descriptors of its own (it reads memory through a pipe)";
  const std::vector<std::string> drawings = RandomDrawings(dir.Root().string(), "r", 30, 300);
  const auto batch = [&](const std::string& limit, const std::string& workers, const std::string& out) {
    return Dwg2PadsAfter("ulimit -n " + limit,
                         {"-d", dir.Path(out), "--write", "pads,log,png,svg,pdf,report,kicad,index", "-j", workers},
                         drawings);
  };
  const test::ProgramRun fitted = batch("32", "6", "fitted");
  EXPECT_EQ(fitted.status, 0) << fitted.output;
  // Room for 1 or 2: said where the cores (which the child shares with this
  // test) would have allowed more.
  const bool fittedToDescriptors = std::min<std::size_t>(UsableCores(), 6) > 2;
  const bool saidSo = fitted.output.rfind("dwg2pads: -j 6: 2 workers, as many as ulimit -n leaves room for\n", 0) == 0 ||
                      fitted.output.rfind("dwg2pads: -j 6: 1 worker, as many as ulimit -n leaves room for\n", 0) == 0;
  EXPECT_EQ(saidSo, fittedToDescriptors) << fitted.output;
  EXPECT_NE(fitted.output.find("dwg2pads: 30 of 30 drawings converted, 0 failed"), std::string::npos) << fitted.output;

  const test::ProgramRun starved = batch("10", "1", "starved");
  EXPECT_EQ(starved.status, 1);
  std::size_t failures = 0;
  for (std::size_t at = 0, end; (end = starved.output.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = starved.output.substr(at, end - at);
    if (line.rfind("dwg2pads: ", 0) == 0) continue;
    ++failures;
    EXPECT_TRUE(line.ends_with(": Too many open files")) << line;
  }
  EXPECT_EQ(failures, drawings.size()) << starved.output;
}

// Each worker's stack of 1 GiB in 3 GiB of address space: most workers of
// -j 8 cannot start. The batch runs on those that did.
TEST_F(HostileSystemTest, ABatchGoesOnWhenWorkersCannotStart) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's runtime reserves more address space than the limit";
  std::vector<std::string> drawings;
  for (int i = 0; i < 12; ++i) {
    drawings.push_back(DrawingBytes().Header(10, 10).Line(1, 1, 1, 1).WriteTo(dir.Path("d" + std::to_string(i) + ".dwg")));
  }
  const test::ProgramRun run = Dwg2PadsAfter("ulimit -s 1048576 && ulimit -v 3145728", {"-d", dir.Path("out"), "-j", "8"},
                                             drawings);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("dwg2pads: 12 of 12 drawings converted, 0 failed\n"), std::string::npos) << run.output;
  EXPECT_EQ(Entries(dir.Path("out")).size(), 12u);
}

}  // namespace
}  // namespace dwg
