#include "session/SessionManagerLink.h"

#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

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
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return TReach::Refused;
  TReach reach = TReach::Refused;
  for (const addrinfo* a = found; a && reach == TReach::Refused; a = a->ai_next)
    reach = Greet(a->ai_family, a->ai_addr, a->ai_addrlen, deadline, reached);
  freeaddrinfo(found);
  return reach;
}

// ---- The watch over the toolkit's registration ---------------------------------------------

// How often the watch looks for the link while the toolkit has yet to open it.
constexpr std::chrono::milliseconds kLookEvery{20};

// Whether a watch is on: the toolkit is starting, and an error on the link comes from inside
// its registration, which then fails, and the link is closed with it.
bool Starting = false;
// Whether the watch has cut the link: the error that follows is its doing, and not reported.
std::atomic<bool> LinkCut{false};
// Whether the link broke inside the toolkit's registration.
bool BrokeStarting = false;

// A socket name as the manager's: a local socket's path, the same with or without the '\0'
// that makes it abstract (the address "local/host:@path" names the abstract one); an internet
// socket's whole address.
std::string PeerName(const sockaddr_storage& address, socklen_t size) {
  const auto* bytes = reinterpret_cast<const char*>(&address);
  if (address.ss_family != AF_UNIX) return std::string(bytes, std::min<std::size_t>(size, sizeof address));
  constexpr std::size_t kPath = offsetof(sockaddr_un, sun_path);
  if (size <= kPath) return {};
  std::string_view path(bytes + kPath, std::min<std::size_t>(size, sizeof address) - kPath);
  if (path.front() == '\0') return std::string(path.substr(1));
  return std::string(path.substr(0, path.find('\0')));
}

// The program's sockets connected to `peer`.
std::vector<int> LinksTo(const TSessionManagerPeer& peer) {
  std::vector<int> links;
  const std::string wanted = PeerName(peer.Address, peer.Size);
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return links;
  while (const dirent* entry = readdir(folder)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == dirfd(folder)) continue;
    struct stat status {};
    if (fstat(static_cast<int>(fd), &status) != 0 || !S_ISSOCK(status.st_mode)) continue;
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&address), &size) != 0) continue;
    if (address.ss_family == peer.Address.ss_family && PeerName(address, size) == wanted)
      links.push_back(static_cast<int>(fd));
  }
  closedir(folder);
  return links;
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

TSessionManagerWatch::TSessionManagerWatch(const TSessionManagerPeer& peer, std::chrono::milliseconds wait)
    : Peer_(peer) {
  Starting = true;
  LinkCut = false;
  BrokeStarting = false;
  try {
    Thread_ = std::thread([this, wait] { Run(wait); });
  } catch (const std::system_error&) {
    // No thread to be had: no watch, and no registration for it to watch.
    Starting = false;
    throw;
  }
}

TSessionManagerWatch::~TSessionManagerWatch() { Stop(); }

bool TSessionManagerWatch::Stop() {
  {
    const std::lock_guard lock(Mutex_);
    Stopped_ = true;
  }
  Stopping_.notify_all();
  if (!Thread_.joinable()) return false;  // stopped already
  Thread_.join();
  Starting = false;
  if (Cut_) SaySessionManagerSilent();
  return Cut_ || BrokeStarting;
}

void TSessionManagerWatch::Run(std::chrono::milliseconds wait) {
  std::unique_lock lock(Mutex_);
  bool found = false;  // the link is open, to be cut at `cutAt`
  TClock::time_point cutAt;
  for (;;) {
    const TClock::time_point next = found ? cutAt : TClock::now() + kLookEvery;
    if (Stopping_.wait_until(lock, next, [this] { return Stopped_; })) return;
    const std::vector<int> links = LinksTo(Peer_);
    if (links.empty()) {
      found = false;
    } else if (!found) {
      found = true;
      cutAt = TClock::now() + wait;
    } else if (TClock::now() >= cutAt) {
      // The toolkit's blocking read on the link returns at once, with nothing.
      LinkCut = true;
      for (const int fd : links) shutdown(fd, SHUT_RDWR);
      Cut_ = true;
      return;
    }
  }
}
