#pragma once
// A bound on the end of the program. exit() runs every handler registered with atexit() and
// every static object's destructor, the libraries' included; one of them that waits for a
// thread that never comes back (a D-Bus connection's thread stuck on a lock, say) would keep the
// program alive for good, its window long gone. Once the end has begun, a watchdog thread gives
// it `bound`; past that it ends the process with _Exit() and the exit code the end was begun
// with. What the program must not lose (the player's last save) is waited for first, with a
// bound of its own.
//
// The watchdog is started by Install() and waits there to be armed, so that arming it needs no
// new thread and can be done from a signal handler. Where no thread can be had for it, an alarm
// (SIGALRM) takes its place: it ends the process after `bound`, rounded up to whole seconds,
// without waiting for the save first.
#include <chrono>
#include <functional>

namespace ExitBound {

// Registers the handler that arms the watchdog as the end begins, with `bound` and
// `beforeCut`, which the watchdog calls before it ends the process (it must return by itself).
// Handlers run in the reverse order of registration: the watchdog is armed before every handler
// registered earlier. Calling it again registers the handler once more, ahead of those
// registered since (the bound and `beforeCut` of the first call stay). False when the handler
// cannot be registered.
bool Install(std::chrono::milliseconds bound, std::function<void()> beforeCut);

// Arms the watchdog now, for an end that is about to begin with `code` outside exit()'s
// handlers' reach (the window torn down before main returns, the toolkit reporting a lost
// display before it calls exit()). Does nothing before Install(); once armed, `code` takes the
// place of the code the end was begun with. An exit() that follows sets its own code.
void Begin(int code);

// The same from a signal handler: only calls that are safe there. Once the end has begun it
// does nothing: the code the end was begun with stays, however many signals follow.
void BeginInSignalHandler(int code);

// Whether the end has begun: the watchdog is armed. Safe in a signal handler.
bool Ending();

}  // namespace ExitBound
