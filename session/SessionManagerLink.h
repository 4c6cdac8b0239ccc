#pragma once
// The link to the X session manager (XSMP over ICE), which Qt's X11 platform opens when
// SESSION_MANAGER names a manager. By default the ICE and XSMP libraries end the program when
// the link breaks or the manager reports a protocol error, and opening the link waits for good
// on a manager that does not answer; here the game goes on without session management instead.
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

// Where a session manager took a connection: its socket's address.
struct TSessionManagerPeer {
  sockaddr_storage Address{};
  socklen_t Size = 0;
};

// Whether a session manager at `address` (SESSION_MANAGER's form: a comma-separated list of
// transport/host:address) greets a new connection within `wait`, and where: as when the link is
// opened, the first address that takes the connection decides. The wait covers the whole list,
// the look-up of a host's name included: an entry whose name is not found by then is a manager
// that does not answer, as it would be for the toolkit's own look-up. Only ICE's first message is
// awaited and nothing is sent: no client is registered, and the manager sees a connection that
// closes before its setup, which it drops.
std::optional<TSessionManagerPeer> SessionManagerAnswers(const std::string& address, std::chrono::milliseconds wait);

// Says on standard error, in one line, that the session manager does not answer and that the
// game goes on without session management.
void SaySessionManagerSilent();

// While the toolkit starts, it opens ICE's connection to the session manager and registers the
// game on it, and waits for each of the manager's answers without a bound: one that greets and
// then says no more would hold the start for good. This watch opens that connection itself, on
// a thread of its own, before the toolkit starts: ICE keeps the connection for the toolkit,
// which takes it as its own (ICE hands an open connection to the same address on), and hands
// its descriptor to the watch through a connection watch. Once the connection has been open for
// `registration` and the watch has not been stopped, the watch cuts it: it shuts the socket
// down, the toolkit's wait ends as for a manager gone, and it goes on without session
// management. A cut is not reported as a broken link, but as a manager that does not answer.
// Only a descriptor that ICE has reported open, and not yet closed, is ever shut down.
//
// The watch bounds the very wait that would hang, wherever in the registration the manager falls
// silent, and registers nothing of its own: a second, trial registration ahead of the toolkit's
// would leave the manager a client to forget, and could not vouch for the next one.
class TSessionManagerWatch {
 public:
  // Opens the connection to the manager at `address` (SESSION_MANAGER's form) and waits for it
  // at most `open`; see Opened.
  TSessionManagerWatch(const std::string& address, std::chrono::milliseconds open,
                       std::chrono::milliseconds registration);
  ~TSessionManagerWatch();
  TSessionManagerWatch(const TSessionManagerWatch&) = delete;
  TSessionManagerWatch& operator=(const TSessionManagerWatch&) = delete;
  // Whether the connection is open, for the toolkit to take. Otherwise the manager did not
  // answer in time or refused it, which has been said in one line: the toolkit must not open a
  // link of its own (SESSION_MANAGER goes), and the thread is left to an unanswered connection,
  // which ends with the program.
  bool Opened() const { return Opened_; }
  // Ends the watch once the toolkit has started, and lets go of the watch's own hold on the
  // connection: the toolkit's, if it registered, keeps it open. True when the registration
  // failed, cut by the watch or broken at the manager's end, which has then been said in one
  // line.
  bool Stop();

 private:
  struct TState;
  std::shared_ptr<TState> State_;
  bool Opened_ = false;
  bool Stopped_ = false;
};

// Installs the ICE and XSMP error handlers that let the game go on; before the QApplication,
// which opens the link. A broken link is reported once on standard error and left alone from
// then on: its socket is no longer watched, so that the event loop does not spin on it.
void GoOnWithoutSessionManagerOnErrors();
