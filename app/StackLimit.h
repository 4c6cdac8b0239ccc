#pragma once
// The stack the program's threads run on.
#include <string>

// Raises the soft stack limit towards the system's usual 8 MiB, as far as the hard limit
// allows, and gives the threads started from now on as much: the libraries under the window
// (the font configuration's parser among them) need far more than a low limit (ulimit -s 64)
// leaves, and would crash with no word. Empty when the stack is large enough; otherwise the
// one line that says why the game cannot start. Called first thing in main(), before any thread
// starts.
std::string RaiseStackLimit();
