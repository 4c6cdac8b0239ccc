#include "ui/SessionManagerLink.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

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
// manager sends as soon as it takes a connection.
TReach Greet(int family, const sockaddr* address, socklen_t size, TClock::time_point deadline) {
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
  return recv(link.Fd(), greeting, sizeof greeting, 0) > 0 ? TReach::Answered : TReach::Silent;
}

// One entry of the list: "local/host:/path", "unix/host:/path" ('@' before the path names an
// abstract socket), "tcp/host:port", "inet/host:port" or "inet6/host:port".
TReach GreetAt(std::string_view entry, TClock::time_point deadline) {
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
    return Greet(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), size, deadline);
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
    reach = Greet(a->ai_family, a->ai_addr, a->ai_addrlen, deadline);
  freeaddrinfo(found);
  return reach;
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
  const qintptr socket = IceConnectionNumber(connection);
  if (std::find(BrokenSockets.begin(), BrokenSockets.end(), socket) != BrokenSockets.end()) return;
  BrokenSockets.push_back(socket);
  std::fprintf(stderr, "krakelino: the connection to the session manager broke; going on without session management\n");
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

bool SessionManagerAnswers(const std::string& address, std::chrono::milliseconds wait) {
  const TClock::time_point deadline = TClock::now() + wait;
  std::string_view rest = address;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const TReach reach = GreetAt(rest.substr(0, comma), deadline);
    if (reach != TReach::Refused) return reach == TReach::Answered;
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return false;
}

void GoOnWithoutSessionManagerOnErrors() {
  IceSetIOErrorHandler(OnIceIOError);
  IceSetErrorHandler(OnIceError);
  SmcSetErrorHandler(OnSmcError);
}
