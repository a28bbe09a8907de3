#include "converter/headless_gui.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <filesystem>

#include "file_safety/signal_cleanup.h"

namespace dwg {

namespace {

// A runtime folder as Qt accepts it without a word: ours, and ours alone.
bool IsUsableRuntimeFolder(const char* folder) {
  struct stat status {};
  return folder && *folder && ::stat(folder, &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::geteuid() && (status.st_mode & 0777) == 0700;
}

// Private folders are named for the run that made them, by its machine, pid
// name space and process ("dwg2pads-<host>-<space>-<pid>-<random>"), so that
// a later run on the same machine can tell one left by a run that died
// (SIGKILL, a crash) and remove it; a TMPDIR shared between machines keeps
// the others' folders.
std::string FolderPrefix() {
  char link[64] = {};
  const ssize_t length = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
  std::string space;
  for (ssize_t i = 0; i < length; ++i) {
    if (link[i] >= '0' && link[i] <= '9') space.push_back(link[i]);
  }
  char host[256] = {};
  std::string machine;
  if (::gethostname(host, sizeof host - 1) == 0) {
    for (const char* c = host; *c; ++c) {
      if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '.') machine.push_back(*c);  // no '-': it parts the fields
    }
  }
  return "dwg2pads-" + (machine.empty() ? std::string("host") : machine) + "-" +
         (space.empty() ? std::string("0") : space) + "-";
}

// Removes the private folders in `parent` that runs of ours which are gone
// left behind: ours (same user, same pid name space), of a process that no
// longer exists.
void RemoveStaleFolders(const std::string& parent, const std::string& prefix) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
    const std::string name = entry.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (pid <= 0 || *end != '-' || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to ask
    struct stat status {};
    if (::lstat(entry.path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
}

// A new private folder (mode 0700) under TMPDIR, else under /tmp; "" when neither takes one.
std::string MakePrivateFolder() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string prefix = FolderPrefix();
  std::random_device seed;
  for (const std::string& parent : {std::string(tmp && *tmp == '/' ? tmp : ""), std::string("/tmp")}) {
    if (parent.empty()) continue;
    RemoveStaleFolders(parent, prefix);
    for (int attempt = 0; attempt < 100; ++attempt) {
      char name[32];
      std::snprintf(name, sizeof name, "%ld-%08x", static_cast<long>(::getpid()), static_cast<unsigned>(seed()));
      const std::string folder = parent + "/" + prefix + name;
      int failure = 0;
      // Registered as it is made: a run ended by a signal removes it too.
      if (CreateTemporary(folder, [&] {
            const bool made = ::mkdir(folder.c_str(), 0700) == 0;
            failure = errno;
            return made;
          })) {
        return folder;
      }
      if (failure != EEXIST) break;
    }
  }
  return {};
}

}  // namespace

HeadlessGui::HeadlessGui(const char* programName) : argv_{const_cast<char*>(programName), nullptr} {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!IsUsableRuntimeFolder(std::getenv("XDG_RUNTIME_DIR"))) {
    // Qt's runtime folder is one inside our private folder: should a signal
    // remove ours while Qt is still at work, Qt cannot make its own again
    // (it makes the last part only), so nothing is left behind.
    runtimeFolder_ = MakePrivateFolder();
    const std::string runtime = runtimeFolder_ + "/run";
    if (!runtimeFolder_.empty() && CreateTemporary(runtime, [&] { return ::mkdir(runtime.c_str(), 0700) == 0; })) {
      ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
  }
  application_.emplace(argc_, argv_);  // sees no argument of the program's
}

HeadlessGui::~HeadlessGui() {
  application_.reset();
  if (!runtimeFolder_.empty()) {
    std::error_code ignored;
    SettleTemporary(runtimeFolder_ + "/run", [] {});
    SettleTemporary(runtimeFolder_, [&] { std::filesystem::remove_all(runtimeFolder_, ignored); });
    ::unsetenv("XDG_RUNTIME_DIR");  // for the rest of this process, as it was not usable
  }
}

}  // namespace dwg
