#pragma once
// The bound on the end of the program: a watchdog thread that ends the process with _Exit() and
// the end's exit code once the end has had its time, whatever holds it (a display that has
// stopped answering, an exit handler or a static object's destructor that never returns, a disk
// that never answers a sync). The end's order itself, and its bounds, are the program's
// (app/ProgramEnd.h); this is only what must work from a signal handler and from inside exit().
//
// The bound counts from the end's beginning: the final save has `Save` from then to land, and
// all that is left has `Cut` from the moment nothing is landing any more; at `Save` + `Cut` the
// watchdog cuts whatever is still going on. Until the end begins the watchdog sleeps, waking
// for nothing.
#include <chrono>
#include <functional>

namespace ExitBound {

using TClock = std::chrono::steady_clock;

struct TBounds {
  std::chrono::milliseconds Save{0};
  std::chrono::milliseconds Cut{0};
};

// Waits until nothing that the program must not lose is still landing, at most until `until`:
// true then. Called from the watchdog and from exit()'s handler, on their threads.
using TSettled = std::function<bool(TClock::time_point until)>;

// Starts the watchdog and registers the exit handler through which exit() (returning from main
// included) arms it, with exit()'s code, and waits for what is landing. Once. False when no
// thread can be had for the watchdog, or the handler cannot be registered: the end would go
// unbounded. `settled` may be empty: nothing to wait for.
bool Install(TBounds bounds, TSettled settled);

// The end is about to wait for its final save, on the program's thread (app/ProgramEnd.h): the
// beginning that its bound counts from, noted now unless an end has begun or been noted already
// (then that one's). A signal that comes while the note stands begins the end from it.
TClock::time_point Note();

// The wait is over: the note goes. True when the end has not begun meanwhile (a signal would
// have begun it), so that the wait's outcome may still call it off.
bool Forget();

// The end begins with `code`, its bound counted from `began` (or the note, or now, whichever is
// earliest); once it has begun, `code` takes the place of its code. Arms the watchdog. Not for a
// signal handler. Before Install() this and the next do nothing: there is no bound to keep.
void Begin(int code, TClock::time_point began = TClock::time_point::max());

// The same from a signal handler: only calls that are safe there, and the code is `code` only
// when no other has been set. True when this signal began the end; false when it had begun
// already, and goes on with its code, however many signals follow.
bool BeginInSignalHandler(int code);

// Whether the end has begun: the watchdog is armed. Safe in a signal handler.
bool Ending();

}  // namespace ExitBound
