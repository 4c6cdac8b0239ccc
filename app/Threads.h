#pragma once
// The threads the game cannot do without. The toolkit starts threads of its own (its display's
// event threads, the D-Bus connection's, the painters of its pool) and waits for good on one
// that could not be started: a process limit (RLIMIT_NPROC) or an address space limit that
// leaves too few would hang the game, at its first paint or at a won line's mark, whose wide
// strokes the raster engine hands to the painters in pieces.
#include <string>

// Takes them before the toolkit starts: counts whether all can run at once, each with the stack
// a thread gets by default, and then starts the painters of the toolkit's pool and keeps them
// for the whole run, so that no paint ever waits for a thread to be started. Empty when they
// have been had; otherwise the one line that says how many could be.
std::string TakeTheThreadsNeeded();
