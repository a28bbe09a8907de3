/*
 * Makes changes to the machine in constructors and takes them back in destructors, so a test holds
 * one for as long as it needs the change. A refused mount, child process or setting leaves ready_
 * false, which Ready() reports, and the destructors undo only what was begun.
 */
#include "support/system_setup.h"

#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "support/temp_dir.h"

extern char** environ;

namespace dwg::test {
namespace {

// True once something else is mounted at `path` than in its parent's file system.
bool IsMountPoint(const std::string& path) {
  struct stat here {}, parent {};
  return ::stat(path.c_str(), &here) == 0 && ::stat((path + "/..").c_str(), &parent) == 0 &&
         here.st_dev != parent.st_dev;
}

}  // namespace

TestFileSystem::TestFileSystem(const std::vector<std::string>& args, const std::string& mountPoint)
    : mountPoint_(mountPoint) {
  std::filesystem::create_directories(mountPoint);
  std::vector<std::string> all{"/usr/bin/python3", TEST_FS_SCRIPT};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back(mountPoint);
  std::vector<char*> argv;
  // These pointers lead into the strings of all, which must not change before the spawn.
  for (auto& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    pid_ = -1;
    return;
  }
  // Looks every 25 milliseconds, up to 2400 times, so it waits about a minute at most.
  for (int i = 0; i < 2400 && !ready_; ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {  // it gave up: no FUSE here
      // The child has been reaped, so its number may pass to another process; -1 keeps the
      // destructor from signalling it.
      pid_ = -1;
      return;
    }
    ready_ = IsMountPoint(mountPoint);
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

TestFileSystem::~TestFileSystem() {
  // Detaching works even while files there are open.
  if (ready_) ::umount2(mountPoint_.c_str(), MNT_DETACH);
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

BindMount::BindMount(const std::string& folder, const std::string& alias) : alias_(alias) {
  std::filesystem::create_directories(alias);
  ready_ = ::mount(folder.c_str(), alias.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

BindMount::~BindMount() {
  if (ready_) ::umount2(alias_.c_str(), MNT_DETACH);
}

KernelSetting::KernelSetting(const std::string& path, const std::string& value) : path_(path) {
  std::ifstream in(path);
  // Without an old value nothing is written, and the empty previous_ tells the destructor so.
  if (!std::getline(in, previous_)) return;
  std::ofstream out(path);
  out << value << '\n';
  // Flushes now, so that a refused write shows in out.good() and the value can be read back.
  out.close();
  std::ifstream check(path);
  std::string now;
  ready_ = out.good() && std::getline(check, now) && now == value;
}

KernelSetting::~KernelSetting() {
  if (previous_.empty()) return;
  std::ofstream out(path_);
  out << previous_ << '\n';
}

}  // namespace dwg::test
