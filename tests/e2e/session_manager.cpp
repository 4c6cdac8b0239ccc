// A session manager for the end-to-end tests: enough of XSMP to end an X session the way a
// desktop's session manager does, for one client at a time.
//
// Prints "SESSION_MANAGER=<address>" once it listens, "registered" when a client has joined,
// and "saved 1" or "saved 0" when the client reports its save for a shutdown as done or not.
// Reads commands, one a line, from standard input:
//   save   ask the client to save for a shutdown (SaveYourself, shutdown, any interaction);
//          once it is done, the shutdown is cancelled, as when another program refuses it
//   crash  ask the client to save for a shutdown as "save" does, then end at once, as a manager
//          that crashes right after asking
//   error  report a fatal protocol error to the client, first of ICE, then of XSMP (which is
//          major opcode 1 in a manager that speaks only XSMP)
//   quit   end (so does the end of the input)
//
// With "--silent=greeting" it greets each connection with ICE's byte-order message and says no
// more, printing "greeted"; with "--silent=registration" it goes through ICE's setup and XSMP's
// but never answers a client's registration, printing "registering" when one asks. Either holds
// a client that waits for its answers for good.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEmsg.h>
#include <X11/ICE/ICEproto.h>
#include <X11/SM/SMlib.h>
#include <X11/Xmd.h>

namespace {

SmsConn Client = nullptr;
std::vector<IceConn> Connections;
enum class TSilent { No, Greeting, Registration } Silent = TSilent::No;
// The connections greeted and then left alone.
std::vector<IceConn> Mute;

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

Bool AnyHost(char*) { return True; }  // the test's own machine, a private socket

Status RegisterClient(SmsConn conn, SmPointer, char* previousId) {
  std::free(previousId);
  if (Silent == TSilent::Registration) {
    Say("registering");
    return 1;
  }
  char* id = SmsGenerateClientID(conn);
  static char fallback[] = "1krk-test";
  SmsRegisterClientReply(conn, id ? id : fallback);
  std::free(id);
  Client = conn;
  Say("registered");
  return 1;
}

void InteractRequest(SmsConn conn, SmPointer, int) { SmsInteract(conn); }
void InteractDone(SmsConn, SmPointer, Bool) {}
void SaveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void SaveYourselfPhase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }

void SaveYourselfDone(SmsConn conn, SmPointer, Bool success) {
  Say(success ? "saved 1" : "saved 0");
  SmsShutdownCancelled(conn);
}

void CloseConnection(SmsConn conn, SmPointer, int count, char** reasons) {
  SmFreeReasons(count, reasons);
  IceConn ice = SmsGetIceConnection(conn);
  SmsCleanUp(conn);
  IceSetShutdownNegotiation(ice, False);
  IceCloseConnection(ice);
  if (conn == Client) Client = nullptr;
}

void SetProperties(SmsConn, SmPointer, int count, SmProp** props) {
  for (int i = 0; i < count; ++i) SmFreeProperty(props[i]);
  std::free(props);
}

void DeleteProperties(SmsConn, SmPointer, int count, char** names) {
  for (int i = 0; i < count; ++i) std::free(names[i]);
  std::free(names);
}

void GetProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

Status NewClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* cb, char**) {
  std::memset(cb, 0, sizeof *cb);
  cb->register_client.callback = RegisterClient;
  cb->interact_request.callback = InteractRequest;
  cb->interact_done.callback = InteractDone;
  cb->save_yourself_request.callback = SaveYourselfRequest;
  cb->save_yourself_phase2_request.callback = SaveYourselfPhase2Request;
  cb->save_yourself_done.callback = SaveYourselfDone;
  cb->close_connection.callback = CloseConnection;
  cb->set_properties.callback = SetProperties;
  cb->delete_properties.callback = DeleteProperties;
  cb->get_properties.callback = GetProperties;
  *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
          SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
          SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
          SmsGetPropertiesProcMask;
  return 1;
}

void IgnoreIOError(IceConn) {}

void Watch(IceConn conn, IcePointer, Bool opening, IcePointer*) {
  if (opening) {
    Connections.push_back(conn);
  } else {
    for (auto it = Connections.begin(); it != Connections.end(); ++it)
      if (*it == conn) {
        Connections.erase(it);
        break;
      }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string mode = argv[1];
    if (mode == "--silent=greeting") {
      Silent = TSilent::Greeting;
    } else if (mode == "--silent=registration") {
      Silent = TSilent::Registration;
    } else {
      std::fprintf(stderr, "session_manager: unknown option %s\n", argv[1]);
      return 2;
    }
  }
  // A client that ends unannounced leaves a connection that is closed at its end: the manager
  // drops it and goes on, where ICE's own handler would end the manager.
  std::signal(SIGPIPE, SIG_IGN);
  IceSetIOErrorHandler(IgnoreIOError);
  char error[256] = "";
  if (!SmsInitialize("krk-test", "1.0", NewClient, nullptr, AnyHost, sizeof error, error)) {
    std::fprintf(stderr, "session_manager: %s\n", error);
    return 1;
  }
  int count = 0;
  IceListenObj* listens = nullptr;
  if (!IceListenForConnections(&count, &listens, sizeof error, error) || count == 0) {
    std::fprintf(stderr, "session_manager: %s\n", error);
    return 1;
  }
  for (int i = 0; i < count; ++i) IceSetHostBasedAuthProc(listens[i], AnyHost);
  IceAddConnectionWatch(Watch, nullptr);
  char* ids = IceComposeNetworkIdList(count, listens);
  std::printf("SESSION_MANAGER=%s\n", ids);
  std::fflush(stdout);
  std::free(ids);

  std::string input;
  for (;;) {
    std::vector<pollfd> fds;
    fds.push_back({STDIN_FILENO, POLLIN, 0});
    for (int i = 0; i < count; ++i) fds.push_back({IceGetListenConnectionNumber(listens[i]), POLLIN, 0});
    std::vector<IceConn> open;
    for (IceConn conn : Connections)
      if (std::find(Mute.begin(), Mute.end(), conn) == Mute.end()) open.push_back(conn);
    for (IceConn conn : open) fds.push_back({IceConnectionNumber(conn), POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    for (int i = 0; i < count; ++i)
      if (fds[1 + i].revents & POLLIN) {
        IceAcceptStatus status;
        IceConn conn = IceAcceptConnection(listens[i], &status);
        // Accepting sends the byte-order message; nothing more is read or answered on it.
        if (conn && Silent == TSilent::Greeting) {
          IceFlush(conn);
          Say("greeted");
          Mute.push_back(conn);
        }
      }
    for (std::size_t i = 0; i < open.size(); ++i)
      if (fds[1 + count + i].revents & (POLLIN | POLLHUP | POLLERR))
        if (IceProcessMessages(open[i], nullptr, nullptr) == IceProcessMessagesIOError) {
          IceSetShutdownNegotiation(open[i], False);
          IceCloseConnection(open[i]);
          if (Client && SmsGetIceConnection(Client) == open[i]) Client = nullptr;
        }
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      char buffer[256];
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
      if (got <= 0) return 0;
      input.append(buffer, static_cast<std::size_t>(got));
      for (std::size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
        const std::string command = input.substr(0, end);
        if (command == "quit") return 0;
        if ((command == "save" || command == "crash") && Client)
          SmsSaveYourself(Client, SmSaveBoth, True, SmInteractStyleAny, False);  // sent at once
        if (command == "crash") _exit(3);
        if (command == "error" && Client) {
          IceConn ice = SmsGetIceConnection(Client);
          const unsigned long last = IceLastReceivedSequenceNumber(ice);
          IceErrorHeader(ice, 0, ICE_Ping, last, IceFatalToConnection, IceBadState, 0);
          IceErrorHeader(ice, 1, 0, last, IceFatalToProtocol, IceBadState, 0);
          IceFlush(ice);
        }
      }
    }
  }
}
