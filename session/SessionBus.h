#pragma once
// The D-Bus session bus the program's libraries may use: a real one, or none.

// Without a session bus named in the environment and none of the user's at
// $XDG_RUNTIME_DIR/bus, libdbus would start one of its own the first time a library asks for
// it ("autolaunch"). Called first thing in main(), before any thread starts: then every
// library of the program finds either the real bus or none at all.
void StartNoSessionBus();
