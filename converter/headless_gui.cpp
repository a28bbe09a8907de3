#include "converter/headless_gui.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "session/signal_cleanup.h"

namespace dwg {

namespace {

// A runtime folder as Qt accepts it without a word: ours, and ours alone.
bool IsUsableRuntimeFolder(const char* folder) {
  struct stat status {};
  return folder && *folder && ::stat(folder, &status) == 0 && S_ISDIR(status.st_mode) &&
         status.st_uid == ::geteuid() && (status.st_mode & 0777) == 0700;
}

// A new private folder (mode 0700) under TMPDIR, else under /tmp; "" when neither takes one.
std::string MakePrivateFolder() {
  const char* tmp = std::getenv("TMPDIR");
  for (const std::string parent : {std::string(tmp && *tmp == '/' ? tmp : ""), std::string("/tmp")}) {
    if (parent.empty()) continue;
    std::string folder = parent + "/dwg2pads-XXXXXX";
    // Registered as it is made: a run ended by a signal removes it too.
    const std::string made = CreateTemporary([&] { return ::mkdtemp(folder.data()) ? folder : std::string(); });
    if (!made.empty()) return made;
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
    if (!runtimeFolder_.empty() && ::mkdir(runtime.c_str(), 0700) == 0) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  }
  application_.emplace(argc_, argv_);  // sees no argument of the program's
}

HeadlessGui::~HeadlessGui() {
  application_.reset();
  if (!runtimeFolder_.empty()) {
    SettleTemporary(runtimeFolder_, [this] {
      std::error_code ignored;
      std::filesystem::remove_all(runtimeFolder_, ignored);
    });
    ::unsetenv("XDG_RUNTIME_DIR");  // for the rest of this process, as it was not usable
  }
}

}  // namespace dwg
