#include "exit/ExitBound.h"

#include <atomic>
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

std::atomic<bool> Armed{false};
std::atomic<int> Code{0};

void Watch() {
  std::this_thread::sleep_for(Bound);
  if (*BeforeCut) (*BeforeCut)();
  // No flush: a stream's lock may be held by the very thread that hangs.
  std::_Exit(Code.load());
}

void Arm() {
  if (Armed.exchange(true)) return;
  try {
    std::thread(Watch).detach();
  } catch (...) {
    // No thread to be had: the end goes on unbounded, as it would without the watchdog.
  }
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
    Installed.store(true);
  }
  return on_exit(OnExit, nullptr) == 0;
}

void Begin(int code) {
  if (!Installed.load() || Armed.load()) return;
  Code.store(code);
  Arm();
}

bool Ending() { return Armed.load(); }

}  // namespace ExitBound
