#include "file_safety/signal_cleanup.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

namespace dwg {
namespace {

// The registry of temporaries: fixed slots that a signal handler may read,
// with no lock that a save could hold while the system call it makes hangs
// (a hung mount), so that a signal always ends the run. Each slot's buffer
// is made the first time the slot is used and kept, never freed while a
// handler might read it.
constexpr std::size_t kSlots = 1024;
constexpr std::size_t kPathBytes = 4096;  // PATH_MAX: a longer name cannot be made anyway
enum SlotState : int { kFree, kWriting, kLive, kRemoving };

struct Slot {
  std::atomic<int> state{kFree};
  char* path = nullptr;  ///< kPathBytes, once made
};

Slot* Slots() {
  static auto* slots = new Slot[kSlots];  // never destroyed: a signal may come while the program exits
  return slots;
}

std::atomic<int> creating{0};    // temporaries being made at this moment
std::atomic<bool> ending{false};  // a signal is ending the run: nothing new is made

// A slot holding `path`; nullptr when the path is too long or every slot is taken.
Slot* Register(const std::string& path) {
  if (path.size() >= kPathBytes) return nullptr;
  Slot* slots = Slots();
  for (std::size_t i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kWriting)) continue;
    if (!slots[i].path) slots[i].path = new (std::nothrow) char[kPathBytes];
    if (!slots[i].path) {
      slots[i].state.store(kFree);
      return nullptr;
    }
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(kLive);
    return &slots[i];
  }
  return nullptr;
}

Slot* Find(const std::string& path) {
  Slot* slots = Slots();
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (slots[i].state.load() == kLive && path == slots[i].path) return &slots[i];
  }
  return nullptr;
}

void Unregister(Slot* slot) {
  int expected = kLive;
  if (slot) slot->state.compare_exchange_strong(expected, kFree);  // one being removed stays so
}

// Removes every registered temporary. Only calls a signal handler may make
// (unlink, rmdir): where no thread of ours could be started, a handler does
// this. Twice over, so that a folder goes after what was registered in it.
void RemoveRegistered(bool folders) noexcept {
  Slot* slots = Slots();
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t i = kSlots; i-- > 0;) {
      int expected = kLive;
      if (pass == 0 && !slots[i].state.compare_exchange_strong(expected, kRemoving)) continue;
      if (slots[i].state.load() != kRemoving) continue;
      if (::unlink(slots[i].path) != 0 && ::rmdir(slots[i].path) != 0 && folders) {
        std::error_code ignored;  // a folder Qt has put things in
        std::filesystem::remove_all(slots[i].path, ignored);
      }
    }
  }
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

[[noreturn]] void EndWith(int signal) {
  ::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(signal);  // the default action: the process ends with this signal
  ::_exit(128 + signal);
}

// On the signal thread: what is registered goes, then what was being made
// as the signal came, once it is made (a second at most: a save hung on a
// dead mount is not waited for).
[[noreturn]] void RemoveAllAndEnd(int signal) {
  ending.store(true);
  RemoveRegistered(true);
  for (int wait = 0; wait < 100 && creating.load() != 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  RemoveRegistered(true);
  EndWith(signal);
}

// Where no signal thread could be started (a thread limit): the same,
// from a handler, without waiting.
extern "C" void RemoveAllAndEndHandler(int signal) {
  ending.store(true);
  RemoveRegistered(false);
  EndWith(signal);
}

}  // namespace

void EndCleanlyOnSignals() {
  Slots();  // made now: a signal handler must not be the first to ask (it may not allocate)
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
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      if (!sigismember(&set, signal)) continue;
      struct sigaction action {};
      action.sa_handler = RemoveAllAndEndHandler;
      sigfillset(&action.sa_mask);  // one ending at a time
      ::sigaction(signal, &action, nullptr);
    }
  }
}

namespace {

// A signal is ending the run: what this thread was about to make or settle
// is not, and it waits for the end rather than go on to fail (its error
// would end the run before the signal does, with another status).
[[noreturn]] void WaitForTheEnd() {
  for (;;) ::pause();
}

}  // namespace

bool CreateTemporary(const std::string& path, const std::function<bool()>& create) {
  for (;;) {
    if (ending.load()) WaitForTheEnd();
    creating.fetch_add(1);
    if (!ending.load()) break;
    creating.fetch_sub(1);
  }
  const std::unique_ptr<std::atomic<int>, void (*)(std::atomic<int>*)> done(&creating,
                                                                             [](std::atomic<int>* n) { n->fetch_sub(1); });
  Slot* slot = Register(path);  // before it is there: a signal meanwhile removes it
  if (!slot) return false;      // a temporary no signal would remove is not made
  const bool made = create();
  if (!made) Unregister(slot);
  return made;
}

void SettleTemporary(const std::string& path, const std::function<void()>& settle) {
  if (ending.load()) WaitForTheEnd();  // the temporary is gone or going: nothing to put in place
  settle();  // a settle that throws leaves the temporary registered: it is still there
  Unregister(Find(path));
}

}  // namespace dwg
