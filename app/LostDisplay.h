#pragma once
// The end of the program when the display goes away, as the player sees it on standard error.

// Qt's Wayland platform reports a broken connection to the compositor from each of its two
// threads before it ends the program; from here on the report comes once. Every other message
// goes on as before.
void ReportALostDisplayOnce();
