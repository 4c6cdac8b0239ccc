#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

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

// A blocking connection to `manager`, as the toolkit's link is, and the manager's address as
// seen from it.
int LinkTo(const TFakeManager& manager, TSessionManagerPeer& peer) {
  const std::string& address = manager.Address();
  const std::size_t colon = address.rfind(':');
  int fd = -1;
  if (address.starts_with("tcp/")) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(std::stoi(address.substr(colon + 1))));
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return -1;
  } else {
    std::string path = address.substr(colon + 1);
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    socklen_t size = sizeof to;
    if (path[0] == '@') {
      std::memcpy(to.sun_path + 1, path.data() + 1, path.size() - 1);
      size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    } else {
      std::memcpy(to.sun_path, path.data(), path.size());
    }
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), size) != 0) return -1;
  }
  peer.Size = sizeof peer.Address;
  getpeername(fd, reinterpret_cast<sockaddr*>(&peer.Address), &peer.Size);
  return fd;
}

// Whether `fd` is still open at both ends: nothing to read, and no end of the stream.
bool StillOpen(int fd) {
  char byte;
  return recv(fd, &byte, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
}

}  // namespace

// A link to a manager that has taken the connection and says nothing is cut once it has been
// open for the watch's time: a read blocked on it returns with the end of the stream. A link to
// another manager's socket is left alone, and so is every link once the watch has stopped in
// time.
TEST(SessionManagerLinkTest, TheWatchCutsOnlyTheManagersLinkAndOnlyWhenItStaysSilent) {
  for (const TWhere where : {TWhere::Path, TWhere::Abstract, TWhere::Tcp}) {
    TFakeManager silent(TKind::Frozen, where);
    TFakeManager other(TKind::Frozen, where);
    TSessionManagerPeer peer, otherPeer;
    const int link = LinkTo(silent, peer);
    const int otherLink = LinkTo(other, otherPeer);
    ASSERT_GE(link, 0) << silent.Address();
    ASSERT_GE(otherLink, 0) << other.Address();
    {
      TSessionManagerWatch watch(peer, 60s);
      EXPECT_FALSE(watch.Stop()) << "stopped before its time: " << silent.Address();
      EXPECT_TRUE(StillOpen(link)) << silent.Address();
    }
    // A watch that never cuts fails the test instead of holding it.
    const timeval bound{30, 0};
    setsockopt(link, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    ssize_t got = 1;
    std::thread reader([&] {
      char byte;
      got = read(link, &byte, 1);
    });
    TSessionManagerWatch watch(peer, 50ms);
    reader.join();
    EXPECT_EQ(got, 0) << silent.Address();
    EXPECT_TRUE(watch.Stop()) << silent.Address();
    EXPECT_TRUE(StillOpen(otherLink)) << other.Address();
    close(link);
    close(otherLink);
  }
}
