// The bound on the program's end: an exit handler, a static object's destructor or a lock that
// never comes back still lets the program end, with the code it was ending with; what must be
// waited for (the last save) is waited for, but not beyond the end's deadline. Each case runs in
// a child process of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "exit/ExitBound.h"

namespace {

using namespace std::chrono_literals;

[[noreturn]] void Forever() {
  for (;;) pause();
}

void HangInHandler() {
  std::atexit([] { Forever(); });
}

// As a D-Bus connection's end waits for its thread, which waits for a lock that another thread
// holds for good.
void HangOnLock() {
  static std::mutex lock;
  std::thread([] {
    lock.lock();
    Forever();
  }).detach();
  // The thread has the lock before the end begins.
  while (lock.try_lock()) {
    lock.unlock();
    std::this_thread::yield();
  }
  std::atexit([] { std::lock_guard wait(lock); });
}

struct THangingStatic {
  ~THangingStatic() { Forever(); }
};

void HangInStaticDestructor() {
  static THangingStatic object;
  (void)object;
}

void Install(std::chrono::milliseconds bound) { ASSERT_TRUE(ExitBound::Install({.Save = 0ms, .Cut = bound}, nullptr)); }

// A signal whose handler begins the end with `code`, as the session's signals do.
void RaiseBeginning(int code) {
  static volatile std::sig_atomic_t signalCode = 0;
  signalCode = code;
  std::signal(SIGUSR1, [](int) { ExitBound::BeginInSignalHandler(signalCode); });
  std::raise(SIGUSR1);
}

struct TCase {
  const char* Name;
  void (*Run)();
  int Code;
};

// In each case the end hangs somewhere; the program still ends with `Code`.
const TCase kHangs[] = {
    {"an exit handler that never returns",
     [] {
       HangInHandler();
       Install(50ms);
       std::exit(3);
     },
     3},
    {"an exit handler that waits for a lock held for good",
     [] {
       HangOnLock();
       Install(50ms);
       std::exit(4);
     },
     4},
    {"a static object's destructor that never returns",
     [] {
       HangInStaticDestructor();
       Install(50ms);
       std::exit(5);
     },
     5},
    {"the code 0 of a normal end",
     [] {
       HangInHandler();
       Install(50ms);
       std::exit(0);
     },
     0},
    // Registered after the install, so run before its handler: the end begun before exit().
    {"a handler registered after the install",
     [] {
       Install(50ms);
       HangInHandler();
       ExitBound::Begin(6);
       std::exit(6);
     },
     6},
    // The end announced before exit(), whose handlers then hang before the watchdog's would run.
    {"an end begun before exit()",
     [] {
       Install(50ms);
       HangInHandler();
       ExitBound::Begin(1);
       std::exit(1);
     },
     1},
    // An end announced that never gets to exit() at all.
    {"an end begun, then the thread stuck",
     [] {
       Install(50ms);
       ExitBound::Begin(2);
       Forever();
     },
     2},
    // A signal that comes while the thread is held where nothing else reaches it.
    {"an end begun by a signal, the thread stuck",
     [] {
       Install(50ms);
       RaiseBeginning(9);
       Forever();
     },
     9},
    // The end a signal has begun comes to a code of its own (a save refused, say).
    {"a code given once a signal has begun the end",
     [] {
       Install(50ms);
       RaiseBeginning(0);
       ExitBound::Begin(10);
       Forever();
     },
     10},
    // Signals that follow the end's beginning keep its code, however many.
    {"signals after the end has begun",
     [] {
       Install(50ms);
       ExitBound::Begin(11);
       for (int i = 0; i < 3; ++i) RaiseBeginning(0);
       Forever();
     },
     11},
    {"an exit() that follows a signal's beginning",
     [] {
       HangInHandler();
       Install(50ms);
       RaiseBeginning(0);
       RaiseBeginning(1);
       std::exit(12);
     },
     12},
};

TEST(ExitBound, EndsWithItsCodeWhateverHangs) {
  for (const TCase& c : kHangs) {
    SCOPED_TRACE(c.Name);
    EXPECT_EXIT(c.Run(), testing::ExitedWithCode(c.Code), "");
  }
}

// A save that lands after `after`, as the watchdog and exit() see it from their threads.
ExitBound::TSettled LandsAfter(std::chrono::milliseconds after) {
  const auto landed = ExitBound::TClock::now() + after;
  return [landed](ExitBound::TClock::time_point until) {
    std::this_thread::sleep_until(std::min(until, landed));
    if (ExitBound::TClock::now() < landed) return false;
    static std::once_flag said;
    std::call_once(said, [] { std::fputs("saved\n", stderr); });
    return true;
  };
}

TEST(ExitBound, WaitsForWhatMustNotBeCutShort) {
  // The save takes longer than the cut: the end waits for it, then cuts the hanging handler.
  EXPECT_EXIT(
      {
        HangInHandler();
        ASSERT_TRUE(ExitBound::Install({.Save = 10s, .Cut = 10ms}, LandsAfter(300ms)));
        std::exit(7);
      },
      testing::ExitedWithCode(7), "saved");
  // The same with the end begun by a signal and the thread stuck where nothing reaches it.
  EXPECT_EXIT(
      {
        ASSERT_TRUE(ExitBound::Install({.Save = 10s, .Cut = 10ms}, LandsAfter(300ms)));
        RaiseBeginning(0);
        Forever();
      },
      testing::ExitedWithCode(0), "saved");
}

TEST(ExitBound, CutsASaveThatNeverLandsAtTheDeadline) {
  // A disk that never answers: the end waits for the save until its bound, then the rest is cut.
  EXPECT_EXIT(
      {
        HangInHandler();
        ASSERT_TRUE(ExitBound::Install({.Save = 200ms, .Cut = 50ms}, LandsAfter(std::chrono::hours(1))));
        std::exit(3);
      },
      testing::ExitedWithCode(3), "");
  // Begun by a close that waited for its save first: the bound counts from the close, and a
  // signal while it waits begins the end from there.
  EXPECT_EXIT(
      {
        ASSERT_TRUE(ExitBound::Install({.Save = 200ms, .Cut = 50ms}, LandsAfter(std::chrono::hours(1))));
        ExitBound::Note();
        RaiseBeginning(0);
        if (ExitBound::Forget()) std::_Exit(5);  // the close's end may no longer be called off
        ExitBound::Begin(4);
        Forever();
      },
      testing::ExitedWithCode(4), "");
}

TEST(ExitBound, LeavesAnEndThatGoesOnByItself) {
  // The handlers registered before run after the watchdog is armed; a bound far longer than
  // the end takes cuts nothing, and the last handler's line is written.
  EXPECT_EXIT(
      {
        std::atexit([] { std::fputs("last handler\n", stderr); });
        Install(60s);
        std::exit(8);
      },
      testing::ExitedWithCode(8), "last handler");
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The watchdog is a thread: each case runs in a freshly started child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return RUN_ALL_TESTS();
}
