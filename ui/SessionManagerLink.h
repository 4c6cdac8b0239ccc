#pragma once
// The link to the X session manager (XSMP over ICE), which Qt's X11 platform opens when
// SESSION_MANAGER names a manager. By default the ICE and XSMP libraries end the program when
// the link breaks or the manager reports a protocol error, and opening the link waits for good
// on a manager that does not answer; here the game goes on without session management instead.
#include <chrono>
#include <string>

// Whether a session manager at `address` (SESSION_MANAGER's form: a comma-separated list of
// transport/host:address) greets a new connection within `wait`. As when the link is opened,
// the first address that takes the connection decides. Only ICE's first message is awaited and
// nothing is sent: no client is registered, and the manager sees a connection that closes
// before its setup, which it drops.
bool SessionManagerAnswers(const std::string& address, std::chrono::milliseconds wait);

// Installs the ICE and XSMP error handlers that let the game go on; before the QApplication,
// which opens the link. A broken link is reported once on standard error and left alone from
// then on: its socket is no longer watched, so that the event loop does not spin on it.
void GoOnWithoutSessionManagerOnErrors();
