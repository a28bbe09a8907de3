#include "session/signal_cleanup.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

namespace dwg {
namespace {

// Held while a temporary is made, settled or, on a signal, removed: the
// signal thread never sees one half made.
// Never destroyed: a signal may come while the program is exiting.
std::mutex& RegistryMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::set<std::string>& Registered() {
  static auto* paths = new std::set<std::string>;
  return *paths;
}

// The ending signals this process was started to hear: one ignored at the
// start (nohup, a background job of a script) stays ignored, as a blocked
// signal would otherwise still reach sigwait.
sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action {};
    if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) continue;
    sigaddset(&set, signal);
  }
  return set;
}

[[noreturn]] void RemoveAllAndEnd(int signal) {
  {
    // Never unlocked: no temporary is made or settled after this.
    RegistryMutex().lock();
    for (const std::string& path : Registered()) {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  }
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);  // the default action: the process ends with this signal
  ::_exit(128 + signal);
}

}  // namespace

void EndCleanlyOnSignals() {
  const sigset_t set = EndingSignals();
  if (sigisemptyset(&set)) return;
  sigset_t previous;
  // Blocked here, so in every thread started from now on: only sigwait takes them.
  ::pthread_sigmask(SIG_BLOCK, &set, &previous);
  try {
    std::thread([set] {
      int signal = 0;
      while (::sigwait(&set, &signal) != 0) {
      }
      RemoveAllAndEnd(signal);
    }).detach();
  } catch (const std::system_error&) {
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);  // no thread: the signals act as before
  }
}

std::string CreateTemporary(const std::function<std::string()>& create) {
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  std::string path = create();
  if (!path.empty()) Registered().insert(path);
  return path;
}

void SettleTemporary(const std::string& path, const std::function<void()>& settle) {
  const std::lock_guard<std::mutex> lock(RegistryMutex());
  settle();  // a settle that throws leaves the temporary registered: it is still there
  Registered().erase(path);
}

}  // namespace dwg
