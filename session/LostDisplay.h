#pragma once
// The end of the program when the display goes away, as the player sees it on standard error:
// one line.

// Qt's Wayland platform reports a broken connection to the compositor from each of its two
// threads before it ends the program, and its X11 platform from its event loop and again from
// Xlib's handler; from here on the report comes once, and it begins the program's bounded end
// (ExitBound::Begin), since the toolkit ends the program right after it. What the toolkit says
// about a request that a broken X connection can no longer carry is left out: the report of
// the loss says it all, and so is whatever the toolkit says once the X connection has broken,
// before it has noticed. A second report of the loss, on another thread, waits for the first
// one's line to be written (at most a second): the toolkit ends the program right after it.
// Every other message goes on as before.
void ReportALostDisplayOnce();

// Once the toolkit has started (it sets its own): Xlib's handler for a broken connection to
// the X server reports it as above and ends the program with exit(1), or, when the end is under
// way already, leaves it to that. Xlib's own handler, which Qt's ends in, adds two lines. The
// toolkit's X connection is watched from here on, until the toolkit ends.
void HandleXlibsLostDisplay();
