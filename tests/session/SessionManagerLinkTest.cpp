#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <X11/SM/SMlib.h>

#include "session/SessionManagerLink.h"

namespace {

using namespace std::chrono_literals;

// A listening socket that stands for a session manager: one that greets each connection with
// ICE's byte-order message, or one that takes none (a frozen manager: the system queues the
// connection, nobody accepts it).
class TFakeManager {
 public:
  enum class TKind { Greets, Frozen };
  enum class TWhere { Path, Abstract, Tcp };

  TFakeManager(TKind kind, TWhere where) {
    const int family = where == TWhere::Tcp ? AF_INET : AF_UNIX;
    // A frozen manager's queue is looked into without waiting.
    Listen_ = socket(family, SOCK_STREAM | SOCK_CLOEXEC | (kind == TKind::Frozen ? SOCK_NONBLOCK : 0), 0);
    if (where == TWhere::Tcp) {
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t size = sizeof address;
      bind(Listen_, reinterpret_cast<sockaddr*>(&address), size);
      getsockname(Listen_, reinterpret_cast<sockaddr*>(&address), &size);
      Address_ = "tcp/localhost:" + std::to_string(ntohs(address.sin_port));
    } else {
      const std::string name = "/tmp/krk-sm-test-" + std::to_string(getpid()) + "-" + std::to_string(++Count);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      socklen_t size = sizeof address;
      if (where == TWhere::Abstract) {
        std::memcpy(address.sun_path + 1, name.c_str(), name.size());
        size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        Address_ = "local/host:@" + name;
      } else {
        std::memcpy(address.sun_path, name.c_str(), name.size());
        Path_ = name;
        Address_ = "unix/host:" + name;
      }
      bind(Listen_, reinterpret_cast<sockaddr*>(&address), size);
    }
    listen(Listen_, 4);
    if (kind == TKind::Greets)
      Server_ = std::thread([this] {
        const int client = accept(Listen_, nullptr, nullptr);
        if (client < 0) return;
        const unsigned char byteOrder[8] = {0, 1, 0, 0, 0, 0, 0, 0};
        Sent_ = write(client, byteOrder, sizeof byteOrder) == 8;
        char rest[16];
        Closed_ = read(client, rest, sizeof rest) <= 0;  // the prober goes without a word
        close(client);
      });
  }
  ~TFakeManager() {
    shutdown(Listen_, SHUT_RDWR);
    if (Server_.joinable()) Server_.join();
    close(Listen_);
    if (!Path_.empty()) unlink(Path_.c_str());
  }

  const std::string& Address() const { return Address_; }
  // Whether the first connection in a frozen manager's queue is still open at the other end,
  // as the manager finds it when it wakes up and takes it.
  bool QueuedIsOpen() const {
    const int taken = accept(Listen_, nullptr, nullptr);
    if (taken < 0) return false;
    char byte;
    const bool open = recv(taken, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
    close(taken);
    return open;
  }
  void Join() { Server_.join(); }
  bool Sent() const { return Sent_; }
  bool Closed() const { return Closed_; }

 private:
  static inline int Count = 0;
  int Listen_ = -1;
  std::string Address_, Path_;
  std::thread Server_;
  bool Sent_ = false, Closed_ = false;
};

using TKind = TFakeManager::TKind;
using TWhere = TFakeManager::TWhere;

}  // namespace

// A manager that greets is there, on each of the transports SESSION_MANAGER names; the probe
// registers nothing and closes without a word, which the manager sees as a connection gone.
TEST(SessionManagerLinkTest, AManagerThatGreetsAnswersOnEachTransport) {
  for (const TWhere where : {TWhere::Path, TWhere::Abstract, TWhere::Tcp}) {
    TFakeManager manager(TKind::Greets, where);
    EXPECT_TRUE(SessionManagerAnswers(manager.Address(), 5s)) << manager.Address();
    manager.Join();
    EXPECT_TRUE(manager.Sent() && manager.Closed()) << manager.Address();
  }
}

// The first address that takes the connection decides, as when Qt opens the link: one where
// nothing listens is passed over, a frozen manager's queue is not.
TEST(SessionManagerLinkTest, TheFirstAddressThatTakesTheConnectionDecides) {
  TFakeManager greets(TKind::Greets, TWhere::Abstract);
  const std::string nowhere = "unix/host:/tmp/krk-sm-test-nowhere-" + std::to_string(getpid());
  EXPECT_TRUE(SessionManagerAnswers(nowhere + ",bogus," + greets.Address(), 5s));
  greets.Join();

  TFakeManager frozen(TKind::Frozen, TWhere::Abstract);
  TFakeManager later(TKind::Greets, TWhere::Path);
  EXPECT_FALSE(SessionManagerAnswers(frozen.Address() + "," + later.Address(), 100ms));
  // The unanswered connection stays open: a manager that wakes up and greets it does not write
  // into a closed socket.
  EXPECT_TRUE(frozen.QueuedIsOpen());
}

TEST(SessionManagerLinkTest, NoManagerAnswersWhenNothingListensOrTheAddressIsBad) {
  for (const std::string& address : {std::string("unix/host:/tmp/krk-sm-test-none"), std::string(""),
                                     std::string("local"), std::string("tcp/localhost:"), std::string("x/y:z")})
    EXPECT_FALSE(SessionManagerAnswers(address, 100ms)) << address;
}

// A frozen manager's system takes the connection (at once on a local socket, after the
// handshake over TCP) but no greeting ever comes.
TEST(SessionManagerLinkTest, AFrozenManagerDoesNotAnswerOnALocalSocketOrOverTcp) {
  for (const TWhere where : {TWhere::Path, TWhere::Tcp}) {
    TFakeManager frozen(TKind::Frozen, where);
    EXPECT_FALSE(SessionManagerAnswers(frozen.Address(), 100ms)) << frozen.Address();
  }
}

namespace {

// A session manager's side of ICE, as far as the connection's setup, on a local socket, one
// connection at a time: it greets with its byte order, then, as `kind` says, answers the
// client's connection setup and says no more (a manager that falls silent before answering a
// registration), or never answers it. Each connection is held open until the client closes its
// end, or for 30 s at most, so that a watch that never cuts fails the test instead of holding
// it.
class TFakeIceManager {
 public:
  enum class TKind { SetsUp, SilentAtSetup };

  explicit TFakeIceManager(TKind kind) : Kind_(kind) {
    // An abstract socket, as a desktop's manager lists first: ICE tries that kind first and
    // waits a second before it tries a path.
    Path_ = "/tmp/krk-ice-test-" + std::to_string(getpid()) + "-" + std::to_string(++Count);
    Listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, Path_.c_str(), Path_.size());
    bind(Listen_, reinterpret_cast<sockaddr*>(&address),
         static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + Path_.size()));
    listen(Listen_, 4);
    Server_ = std::thread([this] { Serve(); });
  }
  ~TFakeIceManager() {
    Ending_ = true;
    shutdown(Listen_, SHUT_RDWR);
    Server_.join();
    close(Listen_);
  }

  // As a desktop's manager names its local socket: the machine's name, which ICE checks.
  std::string Address() const {
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    return std::string("local/") + host + ":@" + Path_;
  }
  // Waits at most `bound` until the manager's first connection has ended, the client's end
  // closed; whether it has.
  bool FirstEnds(std::chrono::milliseconds bound) const {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!FirstEnded_ && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    return FirstEnded_;
  }
  int Connections() const { return Accepted_; }
  // Whether the client sent more than the setup on the first connection (the XSMP protocol's
  // setup of a registration that took it as its own).
  bool AskedForMoreOnTheFirst() const { return MoreOnTheFirst_; }

 private:
  // Reads one ICE message whole; false at the end of the stream or after 30 s.
  bool ReadMessage(int fd) const {
    unsigned char header[8];
    if (!ReadAll(fd, header, sizeof header)) return false;
    std::uint32_t words;
    std::memcpy(&words, header + 4, 4);  // the client's byte order is the machine's
    std::string rest(8 * static_cast<std::size_t>(words), '\0');
    return ReadAll(fd, rest.data(), rest.size());
  }
  bool ReadAll(int fd, void* into, std::size_t size) const {
    auto* at = static_cast<char*>(into);
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (size > 0) {
      pollfd ready{fd, POLLIN, 0};
      if (Ending_ || std::chrono::steady_clock::now() > end) return false;
      if (poll(&ready, 1, 20) != 1) continue;
      const ssize_t got = read(fd, at, size);
      if (got <= 0) return false;
      at += got;
      size -= static_cast<std::size_t>(got);
    }
    return true;
  }

  void Serve() {
    for (;;) {
      const int client = accept(Listen_, nullptr, nullptr);
      if (client < 0) return;
      ++Accepted_;
      // Byte order (major 0, minor 1), least significant byte first.
      const unsigned char byteOrder[8] = {0, 1, 0, 0, 0, 0, 0, 0};
      bool open = write(client, byteOrder, sizeof byteOrder) == 8 && ReadMessage(client) && ReadMessage(client);
      if (open && Kind_ == TKind::SetsUp) {
        // Connection reply (minor 6), version 0, one word of vendor and release strings.
        const unsigned char reply[16] = {0, 6, 0, 0, 1, 0, 0, 0, 1, 0, 'k', 0, 1, 0, '1', 0};
        open = write(client, reply, sizeof reply) == 16;
        if (open && ReadMessage(client) && Accepted_ == 1) MoreOnTheFirst_ = true;
      }
      // Silent from here on, until the client goes.
      char byte;
      while (open && ReadAll(client, &byte, 1)) {
      }
      close(client);
      if (Accepted_ == 1) FirstEnded_ = true;
    }
  }

  static inline int Count = 0;
  const TKind Kind_;
  std::string Path_;
  int Listen_ = -1;
  std::thread Server_;
  std::atomic<int> Accepted_{0};
  std::atomic<bool> MoreOnTheFirst_{false};
  std::atomic<bool> FirstEnded_{false};
  std::atomic<bool> Ending_{false};
};

// The toolkit's registration, as Qt's X11 platform opens it: blocks until the manager answers,
// or the link breaks. Its connection, and the time it took.
struct TRegistration {
  SmcConn Connection = nullptr;
  std::chrono::milliseconds Took{};
};

TRegistration RegisterAsTheToolkit(const std::string& address) {
  const auto start = std::chrono::steady_clock::now();
  SmcCallbacks callbacks{};
  char* id = nullptr;
  char error[256] = "";
  TRegistration registration;
  registration.Connection = SmcOpenConnection(const_cast<char*>(address.c_str()), nullptr, SmProtoMajor, SmProtoMinor,
                                              0, &callbacks, nullptr, &id, sizeof error, error);
  std::free(id);
  registration.Took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  return registration;
}

}  // namespace

// The watch opens ICE's connection ahead of the toolkit; the toolkit's registration takes that
// one (the manager sees a single connection, and the XSMP setup on it), and when the manager
// then says no more, the watch cuts it once it has been open for the watch's time: the
// registration fails instead of waiting for good.
TEST(SessionManagerLinkTest, TheToolkitTakesTheWatchsConnectionAndTheWatchCutsItWhenTheManagerFallsSilent) {
  // As the game has it: the link's errors are the game's to handle.
  GoOnWithoutSessionManagerOnErrors();
  std::signal(SIGPIPE, SIG_IGN);
  TFakeIceManager manager(TFakeIceManager::TKind::SetsUp);
  TSessionManagerWatch watch(manager.Address(), 10s, 1s);
  ASSERT_TRUE(watch.Opened());
  const TRegistration registration = RegisterAsTheToolkit(manager.Address());
  EXPECT_EQ(registration.Connection, nullptr);
  EXPECT_LT(registration.Took, 20s) << "the registration was not cut";
  EXPECT_TRUE(watch.Stop());
  EXPECT_TRUE(manager.FirstEnds(10s)) << "the link stays open";
  EXPECT_EQ(manager.Connections(), 1) << "the toolkit opened a link of its own";
  EXPECT_TRUE(manager.AskedForMoreOnTheFirst()) << "the toolkit did not take the watch's connection";
}

// A watch stopped in time cuts nothing, and lets go of its connection, which no one else holds:
// it closes, and the manager sees the client go.
TEST(SessionManagerLinkTest, AWatchStoppedInTimeCutsNothingAndClosesWhatItAloneHolds) {
  TFakeIceManager manager(TFakeIceManager::TKind::SetsUp);
  TSessionManagerWatch watch(manager.Address(), 10s, 60s);
  ASSERT_TRUE(watch.Opened());
  EXPECT_FALSE(watch.Stop()) << "cut before its time";
  EXPECT_TRUE(manager.FirstEnds(10s)) << "the watch keeps its connection open";
  EXPECT_FALSE(manager.AskedForMoreOnTheFirst());
}

// A manager that greets and then does not take the connection's setup holds the watch for its
// time to open, no longer, and the toolkit is then not to open a link of its own.
TEST(SessionManagerLinkTest, AManagerSilentAtTheConnectionsSetupIsNotWaitedForLong) {
  TFakeIceManager manager(TFakeIceManager::TKind::SilentAtSetup);
  const auto start = std::chrono::steady_clock::now();
  TSessionManagerWatch watch(manager.Address(), 100ms, 60s);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 100ms) << "not waited for at all: refused?";
  EXPECT_LT(took, 5s);
  EXPECT_FALSE(watch.Opened());
  EXPECT_FALSE(watch.Stop());
}
