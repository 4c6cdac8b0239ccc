#pragma once
// Whether the threads the game cannot do without can be had. The toolkit starts threads of its
// own (its display's event threads, the D-Bus connection's, the painters of its pool) and waits
// for good on one that could not be started; a process limit (RLIMIT_NPROC) or an address space
// limit that leaves too few would hang the game before its first paint.

// True when `count` threads besides the calling one can run at once, each with the stack a
// thread gets by default; they are ended again before it returns.
bool ThreadsToBeHad(int count);
