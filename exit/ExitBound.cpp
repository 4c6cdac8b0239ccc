#include "exit/ExitBound.h"

#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <new>
#include <thread>
#include <utility>

namespace ExitBound {
namespace {

// Set once by the first Install(), before Installed is; never destroyed, since the watchdog
// uses them while exit() destroys the program's static objects.
std::chrono::milliseconds Bound{0};
std::function<void()>* BeforeCut = nullptr;
std::atomic<bool> Installed{false};
// The watchdog waits on Go from Install() on; false when no thread could be had for it.
sem_t Go;
std::atomic<bool> Watching{false};

// The code of an end that has begun: none yet, until the one who arms the watchdog sets it.
constexpr int kNoCode = INT_MIN;
std::atomic<bool> Armed{false};
std::atomic<int> Code{kNoCode};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// A stack of its own size: the watchdog does little, and the default one (8 MiB of address
// space) may be more than a tight address space limit leaves.
constexpr std::size_t kWatchdogStack = 512 * 1024;

int CodeNow() {
  const int code = Code.load();
  return code == kNoCode ? 0 : code;
}

void* Watch(void*) {
  while (sem_wait(&Go) != 0 && errno == EINTR) {
  }
  std::this_thread::sleep_for(Bound);
  if (*BeforeCut) (*BeforeCut)();
  // No flush: a stream's lock may be held by the very thread that hangs.
  std::_Exit(CodeNow());
}

bool StartWatchdog() {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, kWatchdogStack);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, Watch, nullptr) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

extern "C" void OnAlarm(int) { _exit(CodeNow()); }

// Without a watchdog: the kernel's alarm ends the process, from a handler of its own.
void ArmAlarm() {
  struct sigaction action {};
  action.sa_handler = OnAlarm;
  sigemptyset(&action.sa_mask);
  sigaction(SIGALRM, &action, nullptr);
  const auto seconds = (Bound.count() + 999) / 1000;
  alarm(static_cast<unsigned>(seconds < 1 ? 1 : seconds));
}

// Safe in a signal handler: an exchange on a lock-free atomic, sem_post, sigaction and alarm.
void Arm() {
  if (Armed.exchange(true)) return;
  if (Watching.load()) sem_post(&Go);
  else ArmAlarm();
}

// Run by exit() with the code it was called with (return from main() included).
void OnExit(int status, void*) {
  Code.store(status);
  Arm();
}

}  // namespace

bool Install(std::chrono::milliseconds bound, std::function<void()> beforeCut) {
  if (!Installed.load()) {
    BeforeCut = new (std::nothrow) std::function<void()>(std::move(beforeCut));
    if (!BeforeCut) return false;
    Bound = bound;
    // No thread to be had: the alarm stands in for the watchdog.
    Watching.store(sem_init(&Go, 0, 0) == 0 && StartWatchdog());
    Installed.store(true);
  }
  return on_exit(OnExit, nullptr) == 0;
}

void Begin(int code) {
  if (!Installed.load()) return;
  Code.store(code);
  Arm();
}

void BeginInSignalHandler(int code) {
  if (!Installed.load() || Armed.load()) return;
  // A Begin() on another thread meanwhile has set a code of its own: that one stays.
  int none = kNoCode;
  Code.compare_exchange_strong(none, code);
  Arm();
}

bool Ending() { return Armed.load(); }

}  // namespace ExitBound
