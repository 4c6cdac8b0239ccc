#pragma once
// The link to the X session manager (XSMP over ICE), which Qt's X11 platform opens when
// SESSION_MANAGER names a manager. By default the ICE and XSMP libraries end the program when
// the link breaks or the manager reports a protocol error, and opening the link waits for good
// on a manager that does not answer; here the game goes on without session management instead.
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Where a session manager took a connection: its socket's address.
struct TSessionManagerPeer {
  sockaddr_storage Address{};
  socklen_t Size = 0;
};

// Whether a session manager at `address` (SESSION_MANAGER's form: a comma-separated list of
// transport/host:address) greets a new connection within `wait`, and where: as when the link is
// opened, the first address that takes the connection decides. Only ICE's first message is
// awaited and nothing is sent: no client is registered, and the manager sees a connection that
// closes before its setup, which it drops.
std::optional<TSessionManagerPeer> SessionManagerAnswers(const std::string& address, std::chrono::milliseconds wait);

// Says on standard error, in one line, that the session manager does not answer and that the
// game goes on without session management.
void SaySessionManagerSilent();

// While the toolkit starts, it registers the game with the session manager and waits for each
// of the manager's answers without a bound: one that greets and then says no more would hold the
// start for good. From its making until Stop(), this watch looks for the link (a socket of the
// program connected to `peer`) and, once the link has been open for `wait`, cuts it: it shuts
// the socket down, the toolkit's wait ends as for a manager gone, and it goes on without session
// management. A cut is not reported as a broken link, but as a manager that does not answer.
//
// The watch bounds the very wait that would hang, wherever in the registration the manager falls
// silent, and registers nothing of its own: a second, trial registration ahead of the toolkit's
// would leave the manager a client to forget, and could not vouch for the next one.
class TSessionManagerWatch {
 public:
  // Throws std::system_error when no thread can be had for the watch.
  TSessionManagerWatch(const TSessionManagerPeer& peer, std::chrono::milliseconds wait);
  ~TSessionManagerWatch();
  TSessionManagerWatch(const TSessionManagerWatch&) = delete;
  TSessionManagerWatch& operator=(const TSessionManagerWatch&) = delete;
  // Ends the watch once the toolkit has started. True when the registration failed, cut by the
  // watch or broken at the manager's end, which has then been said in one line.
  bool Stop();

 private:
  void Run(std::chrono::milliseconds wait);

  TSessionManagerPeer Peer_;
  std::mutex Mutex_;
  std::condition_variable Stopping_;
  bool Stopped_ = false;
  bool Cut_ = false;
  std::thread Thread_;
};

// Installs the ICE and XSMP error handlers that let the game go on; before the QApplication,
// which opens the link. A broken link is reported once on standard error and left alone from
// then on: its socket is no longer watched, so that the event loop does not spin on it.
void GoOnWithoutSessionManagerOnErrors();
