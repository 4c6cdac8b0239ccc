#include "session/SessionManagerLink.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <X11/ICE/ICEconn.h>
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

namespace {

using TClock = std::chrono::steady_clock;

// ---- The greeting ------------------------------------------------------------------------------

// A socket of its own that closes with its scope, unless kept.
class TSocket {
 public:
  explicit TSocket(int family) : Fd_(socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {}
  ~TSocket() {
    if (Fd_ >= 0 && !Kept_) close(Fd_);
  }
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;
  int Fd() const { return Fd_; }
  void Keep() { Kept_ = true; }

 private:
  int Fd_;
  bool Kept_ = false;
};

// Waits until `fd` is ready for `events`; false when the deadline comes first.
bool WaitFor(int fd, short events, TClock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
    pollfd entry{fd, events, 0};
    const int ready = poll(&entry, 1, static_cast<int>(std::max<decltype(left)>(left, 0)));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;  // a signal for the window waits in its pipe
  }
}

enum class TReach { Refused, Answered, Silent };

// Connects and waits for the manager's first message: ICE's byte-order message, which a
// manager sends as soon as it takes a connection. `reached` gets the manager's address.
TReach Greet(int family, const sockaddr* address, socklen_t size, TClock::time_point deadline,
             TSessionManagerPeer& reached) {
  TSocket link(family);
  if (link.Fd() < 0) return TReach::Refused;
  if (connect(link.Fd(), address, size) != 0) {
    // A local socket whose queue is full belongs to a manager that takes no connections.
    if (errno == EAGAIN) return TReach::Silent;
    if (errno != EINPROGRESS) return TReach::Refused;
    if (!WaitFor(link.Fd(), POLLOUT, deadline)) return TReach::Silent;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(link.Fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return TReach::Refused;
  }
  if (!WaitFor(link.Fd(), POLLIN, deadline)) {
    // Closed now, the connection would meet a manager that wakes up later with a write to a
    // closed socket, which ends one that does not ignore SIGPIPE. Kept open for the run, it is
    // a connection that waits for its setup, and ends with the game like any other.
    link.Keep();
    return TReach::Silent;
  }
  // The whole greeting is read: a socket closed with data unread resets the manager's end.
  char greeting[64];
  if (recv(link.Fd(), greeting, sizeof greeting, 0) <= 0) return TReach::Silent;
  reached.Size = sizeof reached.Address;
  if (getpeername(link.Fd(), reinterpret_cast<sockaddr*>(&reached.Address), &reached.Size) != 0) {
    std::memcpy(&reached.Address, address, size);
    reached.Size = size;
  }
  return TReach::Answered;
}

// The addresses of a host and a port, as getaddrinfo found them: none when it found nothing.
struct TLookup {
  std::mutex Mutex;
  std::condition_variable Changed;
  bool Ended = false;
  addrinfo* Found = nullptr;

  TLookup() = default;
  TLookup(const TLookup&) = delete;
  TLookup& operator=(const TLookup&) = delete;
  ~TLookup() {
    if (Found) freeaddrinfo(Found);
  }
};

// Looks `host` up until `deadline`: nothing when the deadline came first. A name server that
// does not answer holds getaddrinfo for its timeout, some five seconds a try and a family: a
// numeric address is taken in place, and a name is looked up on a thread of its own, which is
// left to its look-up when the deadline comes and ends, freeing what it found, on its own.
std::shared_ptr<const TLookup> LookUp(const std::string& host, const std::string& port, addrinfo hints,
                                      TClock::time_point deadline) {
  auto lookup = std::make_shared<TLookup>();
  addrinfo numeric = hints;
  numeric.ai_flags |= AI_NUMERICHOST;
  const int error = getaddrinfo(host.c_str(), port.c_str(), &numeric, &lookup->Found);
  if (error == 0) return lookup;
  lookup->Found = nullptr;
  if (error != EAI_NONAME) return lookup;
  try {
    std::thread([lookup, host, port, hints] {
      addrinfo* found = nullptr;
      if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) found = nullptr;
      const std::lock_guard lock(lookup->Mutex);
      lookup->Found = found;
      lookup->Ended = true;
      lookup->Changed.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return nullptr;  // no thread to bound the look-up with
  }
  std::unique_lock lock(lookup->Mutex);
  if (!lookup->Changed.wait_until(lock, deadline, [&lookup] { return lookup->Ended; })) return nullptr;
  return lookup;
}

// One entry of the list: "local/host:/path", "unix/host:/path" ('@' before the path names an
// abstract socket), "tcp/host:port", "inet/host:port" or "inet6/host:port".
TReach GreetAt(std::string_view entry, TClock::time_point deadline, TSessionManagerPeer& reached) {
  const std::size_t slash = entry.find('/');
  if (slash == std::string_view::npos) return TReach::Refused;
  const std::string_view transport = entry.substr(0, slash);
  const std::string_view rest = entry.substr(slash + 1);
  if (transport == "local" || transport == "unix") {
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return TReach::Refused;
    const std::string_view path = rest.substr(colon + 1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return TReach::Refused;
    std::memcpy(address.sun_path, path.data(), path.size());
    socklen_t size = sizeof address;
    if (path[0] == '@') {
      address.sun_path[0] = '\0';
      size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    }
    return Greet(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), size, deadline, reached);
  }
  if (transport != "tcp" && transport != "inet" && transport != "inet6") return TReach::Refused;
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos) return TReach::Refused;
  std::string host(rest.substr(0, colon));
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  const std::string port(rest.substr(colon + 1));
  addrinfo hints{};
  hints.ai_family = transport == "inet" ? AF_INET : transport == "inet6" ? AF_INET6 : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  const std::shared_ptr<const TLookup> lookup = LookUp(host, port, hints, deadline);
  // A name server that has not answered by now would hold the toolkit's own look-up as long.
  if (!lookup) return TReach::Silent;
  TReach reach = TReach::Refused;
  for (const addrinfo* a = lookup->Found; a && reach == TReach::Refused; a = a->ai_next)
    reach = Greet(a->ai_family, a->ai_addr, a->ai_addrlen, deadline, reached);
  return reach;
}

// ---- The watch over the toolkit's registration ---------------------------------------------

// Whether a watch is on: the toolkit is starting, and an error on the link comes from inside
// its registration, which then fails, and the link is closed with it.
bool Starting = false;
// Whether the watch has cut the link: the error that follows is its doing, and not reported.
std::atomic<bool> LinkCut{false};
// Whether the link broke inside the toolkit's registration.
bool BrokeStarting = false;
// Whether this thread is the watch's, opening the connection: an error on it there is the
// watch's to tell.
thread_local bool OpeningForTheToolkit = false;

// ICE's connections while they are open, each with its descriptor, as ICE's connection watch
// reports them: a descriptor is here from its connection's opening until ICE is about to close
// it, which waits for the mutex. Made once and never destroyed: a watch's thread left to an
// unanswered connection may still open it as the program ends.
struct TIceLinks {
  std::mutex Mutex;
  std::vector<std::pair<IceConn, int>> Open;
};

TIceLinks& IceLinks() {
  static TIceLinks* const links = new TIceLinks;
  return *links;
}

extern "C" void OnIceConnection(IceConn connection, IcePointer, Bool opening, IcePointer*) {
  TIceLinks& links = IceLinks();
  const std::lock_guard lock(links.Mutex);
  if (opening) {
    links.Open.emplace_back(connection, IceConnectionNumber(connection));
  } else {
    std::erase_if(links.Open, [connection](const auto& link) { return link.first == connection; });
  }
}

bool IceHasOpen(IceConn connection) {
  TIceLinks& links = IceLinks();
  const std::lock_guard lock(links.Mutex);
  return std::any_of(links.Open.begin(), links.Open.end(),
                     [connection](const auto& link) { return link.first == connection; });
}

// Shuts down every connection ICE has open: the session manager's is the program's only one.
void CutIceLinks() {
  TIceLinks& links = IceLinks();
  const std::lock_guard lock(links.Mutex);
  for (const auto& link : links.Open) shutdown(link.second, SHUT_RDWR);
}

// ---- The errors --------------------------------------------------------------------------------

// The sockets of broken links: Qt's notifier on one is switched off at its next activation.
std::vector<qintptr> BrokenSockets;

class TBrokenLinkFilter final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::SockAct) return false;
    auto* notifier = qobject_cast<QSocketNotifier*>(watched);
    if (!notifier || std::find(BrokenSockets.begin(), BrokenSockets.end(), notifier->socket()) == BrokenSockets.end())
      return false;
    // The socket stays readable at its end for good; the link keeps it open until the program
    // closes the link, so the number is not taken by another file meanwhile.
    notifier->setEnabled(false);
    return true;
  }
};

extern "C" void OnIceIOError(IceConn connection) {
  // The watch's opening failed: the watch tells of it, and the connection is freed with it.
  if (OpeningForTheToolkit) return;
  // Cut by the watch, the link is reported by the watch's owner.
  const bool cut = LinkCut.load();
  // Broken inside the toolkit's registration, the link is closed as that fails, and its socket's
  // number may soon be another's: Qt never watches it.
  if (Starting) {
    if (!cut && !BrokeStarting)
      std::fprintf(stderr,
                   "krakelino: the connection to the session manager broke; going on without session management\n");
    BrokeStarting = true;
    return;
  }
  const qintptr socket = IceConnectionNumber(connection);
  if (std::find(BrokenSockets.begin(), BrokenSockets.end(), socket) != BrokenSockets.end()) return;
  BrokenSockets.push_back(socket);
  if (!cut)
    std::fprintf(stderr,
                 "krakelino: the connection to the session manager broke; going on without session management\n");
  static TBrokenLinkFilter* filter = nullptr;
  if (!filter)
    if (QCoreApplication* app = QCoreApplication::instance()) {
      filter = new TBrokenLinkFilter(app);
      app->installEventFilter(filter);
    }
  // Returning leaves the link marked as broken: ICE reads and writes on it no more.
}

const char* Severity(int severity) {
  switch (severity) {
    case IceCanContinue: return "";
    case IceFatalToProtocol: return ", fatal to the protocol";
    default: return ", fatal to the connection";
  }
}

extern "C" void OnIceError(IceConn, Bool, int minorOpcode, unsigned long, int errorClass, int severity, IcePointer) {
  std::fprintf(stderr, "krakelino: the session manager reported an ICE error (class %#x, message %d%s)\n", errorClass,
               minorOpcode, Severity(severity));
}

extern "C" void OnSmcError(SmcConn, Bool, int minorOpcode, unsigned long, int errorClass, int severity, SmPointer) {
  std::fprintf(stderr, "krakelino: the session manager reported an XSMP error (class %#x, message %d%s)\n", errorClass,
               minorOpcode, Severity(severity));
}

}  // namespace

std::optional<TSessionManagerPeer> SessionManagerAnswers(const std::string& address, std::chrono::milliseconds wait) {
  const TClock::time_point deadline = TClock::now() + wait;
  std::string_view rest = address;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    TSessionManagerPeer reached;
    const TReach reach = GreetAt(rest.substr(0, comma), deadline, reached);
    if (reach == TReach::Answered) return reached;
    if (reach == TReach::Silent) return std::nullopt;
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return std::nullopt;
}

void GoOnWithoutSessionManagerOnErrors() {
  IceSetIOErrorHandler(OnIceIOError);
  IceSetErrorHandler(OnIceError);
  SmcSetErrorHandler(OnSmcError);
}

void SaySessionManagerSilent() {
  std::fprintf(stderr, "krakelino: the session manager does not answer; going on without session management\n");
}

// Shared by the watch and its thread, which may outlive it when the manager does not answer.
// The thread is never joined: the watch waits for `Ended` instead, and a thread left to an
// unanswered connection ends, if ever, on its own.
struct TSessionManagerWatch::TState {
  std::mutex Mutex;
  std::condition_variable Changed;
  bool Done = false;     // the thread's opening has ended, with `Connection` or without
  bool GaveUp = false;   // the watch went on without the connection
  bool Stopped = false;  // the toolkit has started
  bool Cut = false;      // the watch has cut the link
  bool Ended = false;    // the thread is done with the connection and the watch
  IceConn Connection = nullptr;
  std::string Error;  // ICE's word, when the opening failed

  void Run(const std::string& address, std::chrono::milliseconds registration);
};

void TSessionManagerWatch::TState::Run(const std::string& address, std::chrono::milliseconds registration) {
  char error[256] = "";
  OpeningForTheToolkit = true;
  IceConn connection = IceOpenConnection(const_cast<char*>(address.c_str()), nullptr, False, 0, sizeof error, error);
  OpeningForTheToolkit = false;
  // ICE hands an open connection on to the toolkit's opening only once it has looked through
  // the protocols already set up on it, and it leaves the range it looks through unset on a
  // connection without any: an empty range, as a protocol's setup expects it.
  if (connection) {
    connection->his_min_opcode = 1;
    connection->his_max_opcode = 0;
  }
  std::unique_lock lock(Mutex);
  if (GaveUp) {
    // Answered after all, too late: the program goes on without it.
    lock.unlock();
    if (connection) {
      IceSetShutdownNegotiation(connection, False);
      IceCloseConnection(connection);
    }
    return;
  }
  Done = true;
  Connection = connection;
  Error = error;
  Changed.notify_all();
  if (connection && !Changed.wait_for(lock, registration, [this] { return Stopped; })) {
    // The toolkit's blocking read on the link returns at once, with nothing.
    LinkCut = true;
    CutIceLinks();
    Cut = true;
  }
  Ended = true;
  Changed.notify_all();
}

TSessionManagerWatch::TSessionManagerWatch(const std::string& address, std::chrono::milliseconds open,
                                           std::chrono::milliseconds registration)
    : State_(std::make_shared<TState>()) {
  static std::once_flag watching;
  std::call_once(watching, [] { IceAddConnectionWatch(OnIceConnection, nullptr); });
  Starting = true;
  LinkCut = false;
  BrokeStarting = false;
  try {
    std::thread([state = State_, address, registration] { state->Run(address, registration); }).detach();
  } catch (const std::system_error&) {
    std::fprintf(stderr,
                 "krakelino: no thread to watch the session manager's link; going on without session management\n");
    Starting = false;
    return;
  }
  std::unique_lock lock(State_->Mutex);
  if (!State_->Changed.wait_for(lock, open, [this] { return State_->Done; })) {
    State_->GaveUp = true;
    lock.unlock();
    Starting = false;
    SaySessionManagerSilent();
    return;
  }
  Opened_ = State_->Connection != nullptr;
  if (!Opened_) {
    const std::string error = State_->Error;
    lock.unlock();
    Starting = false;
    std::fprintf(stderr,
                 "krakelino: the session manager refused the connection (%s); going on without session management\n",
                 error.empty() ? "no reason given" : error.c_str());
  }
}

TSessionManagerWatch::~TSessionManagerWatch() { Stop(); }

bool TSessionManagerWatch::Stop() {
  if (!Opened_ || Stopped_) return false;  // never opened, or stopped already
  Stopped_ = true;
  {
    std::unique_lock lock(State_->Mutex);
    State_->Stopped = true;
    State_->Changed.notify_all();
    // The thread wakes at once and only notes the stop, unless it is cutting the link.
    State_->Changed.wait(lock, [this] { return State_->Ended; });
  }
  Starting = false;
  // The watch's own hold on the connection goes. Where the toolkit took it and registered, its
  // hold keeps the link; where the registration failed, ICE may have closed it already. One
  // that only the watch holds closes at once, without a farewell nobody would wait for.
  IceConn connection = State_->Connection;
  if (IceHasOpen(connection)) {
    if (connection->open_ref_count == 1 && connection->proto_ref_count == 0)
      IceSetShutdownNegotiation(connection, False);
    IceCloseConnection(connection);
  }
  if (State_->Cut) SaySessionManagerSilent();
  return State_->Cut || BrokeStarting;
}
