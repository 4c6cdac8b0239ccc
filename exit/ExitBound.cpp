#include "exit/ExitBound.h"

#include <pthread.h>
#include <semaphore.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>

namespace ExitBound {
namespace {

// Set once by Install(), before Installed is; never destroyed, since the watchdog uses them
// while exit() destroys the program's static objects.
TBounds Bounds;
TSettled* Settled = nullptr;
std::atomic<bool> Installed{false};
// The watchdog waits on Go until the end begins.
sem_t Go;

// Moments as nanoseconds of the monotonic clock (the steady clock's), 0 for none: what a signal
// handler can read and write.
std::atomic<std::int64_t> Noted{0};
std::atomic<std::int64_t> Began{0};  // the end's beginning, once it has begun
// The code of the end: none yet, until the one who begins it sets it.
constexpr int kNoCode = INT_MIN;
std::atomic<int> Code{kNoCode};
static_assert(std::atomic<std::int64_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// A stack of its own size: the watchdog does little, and the default one (8 MiB of address
// space) may be more than a tight address space limit leaves.
constexpr std::size_t kWatchdogStack = 512 * 1024;
// How often the armed watchdog looks at the end: it lasts seconds at most.
constexpr std::chrono::milliseconds kLook{10};

// Safe in a signal handler (clock_gettime is).
std::int64_t Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}
TClock::time_point TimeOf(std::int64_t ns) { return TClock::time_point(std::chrono::nanoseconds(ns)); }
std::int64_t NsOf(TClock::time_point at) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

int CodeNow() {
  const int code = Code.load();
  return code == kNoCode ? 0 : code;
}

bool NothingLanding(TClock::time_point until) { return !Settled || !*Settled || (*Settled)(until); }

// Once the end has begun: cuts when nothing has been landing for Bounds.Cut since the watchdog
// was armed, or at the end's deadline, whichever comes first. No flush: a stream's lock may be
// held by the very thread that hangs.
void* Watch(void*) {
  while (sem_wait(&Go) != 0 && errno == EINTR) {
  }
  const TClock::time_point deadline = TimeOf(Began.load()) + Bounds.Save + Bounds.Cut;
  TClock::time_point busy = TClock::now();
  for (;;) {
    const TClock::time_point now = TClock::now();
    if (!NothingLanding(now)) busy = now;
    if (now >= busy + Bounds.Cut || now >= deadline) std::_Exit(CodeNow());
    std::this_thread::sleep_for(kLook);
  }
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

// Begins the end from `began` (nanoseconds) unless it has begun: true when this did. Before
// Install() there is no end to begin: true, and nothing changes. Safe in a signal handler: a
// compare-exchange on a lock-free atomic and sem_post.
bool Arm(std::int64_t began) {
  if (!Installed.load()) return true;
  std::int64_t none = 0;
  if (!Began.compare_exchange_strong(none, began)) return false;
  sem_post(&Go);
  return true;
}

// The earliest of `given` (0: none), the note and now.
std::int64_t Earliest(std::int64_t given) {
  std::int64_t began = Now();
  if (const std::int64_t noted = Noted.load(); noted != 0 && noted < began) began = noted;
  if (given != 0 && given < began) began = given;
  return began;
}

// Run by exit() with the code it was called with (return from main included): the end begins
// if it has not, and what is landing is waited for, up to the save's bound.
void OnExit(int status, void*) {
  Code.store(status);
  Arm(Earliest(0));
  (void)NothingLanding(TimeOf(Began.load()) + Bounds.Save);
}

}  // namespace

bool Install(TBounds bounds, TSettled settled) {
  if (Installed.load()) return false;
  Settled = new (std::nothrow) TSettled(std::move(settled));
  if (!Settled) return false;
  Bounds = bounds;
  if (sem_init(&Go, 0, 0) != 0 || !StartWatchdog()) return false;
  if (on_exit(OnExit, nullptr) != 0) return false;
  Installed.store(true);
  return true;
}

TClock::time_point Note() {
  if (const std::int64_t began = Began.load(); began != 0) return TimeOf(began);
  std::int64_t none = 0;
  Noted.compare_exchange_strong(none, Now());
  return TimeOf(Noted.load());
}

bool Forget() {
  Noted.store(0);
  return Began.load() == 0;
}

void Begin(int code, TClock::time_point began) {
  Code.store(code);
  Arm(Earliest(began == TClock::time_point::max() ? 0 : NsOf(began)));
}

bool BeginInSignalHandler(int code) {
  if (!Arm(Earliest(0))) return false;
  // A Begin() on another thread meanwhile has set a code of its own: that one stays.
  int none = kNoCode;
  Code.compare_exchange_strong(none, code);
  return true;
}

bool Ending() { return Began.load() != 0; }

}  // namespace ExitBound
