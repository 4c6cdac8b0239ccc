#include "session/Display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

const char* Env(const char* name) { return std::getenv(name); }

// Whether a stream socket at `address` (of `length` bytes) takes a connection.
bool Listens(const sockaddr_un& address, socklen_t length) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool reached = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  close(fd);
  return reached;
}

// Whether an X server of this machine listens for display `number`, where libxcb looks first:
// the abstract socket, then the one in the file system.
bool LocalXListens(int number) {
  const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() + 1 >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path + 1, path.c_str(), path.size());
  if (Listens(address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size()))) return true;
  address = {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  return Listens(address, sizeof address);
}

bool XReachable(const std::string& name) {
  // A display of this machine whose server takes the connection is taken as reachable without
  // its greeting: the toolkit's connection is the one that waits for the server's answer. A
  // server that then refuses it ends the start as one that is not there would, in the same line
  // (TToolkitStartGuard). Any other display is opened in full, as the toolkit would.
  char* host = nullptr;
  int number = 0;
  if (xcb_parse_display(name.empty() ? nullptr : name.c_str(), &host, &number, nullptr) == 0) return false;
  const bool local = !*host || std::string_view(host) == "unix";
  std::free(host);
  if (local && LocalXListens(number)) return true;
  xcb_connection_t* connection = xcb_connect(name.empty() ? nullptr : name.c_str(), nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached;
}

// Where the Wayland client library connects; empty when it cannot know (no XDG_RUNTIME_DIR).
std::string WaylandSocketPath(const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  const char* runtime = Env("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return {};
  return std::string(runtime) + "/" + name;
}

bool WaylandReachable(const std::string& name) {
  const std::string path = WaylandSocketPath(name);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;  // nothing known against it: the toolkit tries
  const bool reached = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
  close(fd);
  return reached;
}

// The platform names of a list such as "wayland;xcb", each without its arguments (":key=value").
std::vector<std::string> Platforms(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const std::size_t end = list.find(';');
    const std::string_view entry = list.substr(0, end);
    if (!entry.empty()) names.emplace_back(entry.substr(0, entry.find(':')));
    list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
  }
  return names;
}

std::vector<std::string> ToolkitsChoice(const TDisplayChoice& line) {
  if (line.Platform && !line.Platform->empty()) return Platforms(*line.Platform);
  if (const char* env = Env("QT_QPA_PLATFORM"); env && *env) return Platforms(env);
  const char* session = Env("XDG_SESSION_TYPE");
  if (Env("WAYLAND_DISPLAY") || (session && std::string_view(session) == "wayland")) return {"wayland", "xcb"};
  return {"xcb"};
}

}  // namespace

TDisplayCheck CheckDisplay(const TDisplayChoice& line) {
  TDisplayCheck check;
  auto tried = [&check](const std::string& what, bool reached) {
    check.Tried += (check.Tried.empty() ? "" : ", nor ") + what;
    return reached;
  };
  for (const std::string& platform : ToolkitsChoice(line)) {
    if (platform == "xcb") {
      const char* env = Env("DISPLAY");
      const std::string name = line.Display ? *line.Display : env ? env : "";
      if (tried(name.empty() ? std::string("an X display (DISPLAY is not set)") : "display " + name, XReachable(name)))
        return check;
    } else if (platform.starts_with("wayland")) {
      const char* handed = Env("WAYLAND_SOCKET");
      const char* env = Env("WAYLAND_DISPLAY");
      const std::string name = env ? env : "wayland-0";
      if (tried("Wayland display " + (name.empty() ? std::string("\"\"") : name),
                (handed && *handed) || WaylandReachable(name)))
        return check;
    } else {
      // Offscreen, a frame buffer, VNC and the like: the toolkit knows.
      tried("a window on platform " + platform, true);
      return check;
    }
  }
  check.Reachable = check.Tried.empty();
  return check;
}

namespace {

struct THeldMessage {
  QtMsgType Type;
  std::string File, Function, Category;
  int Line;
  QString Text;
};

QtMessageHandler PreviousHandler = nullptr;
std::vector<THeldMessage> Held;
std::string StartTried;

void OnStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    // Nothing has been loaded or changed yet: nothing to save.
    std::fprintf(stderr, "krakelino: cannot open %s\n", StartTried.empty() ? "a window" : StartTried.c_str());
    std::fflush(nullptr);
    _exit(1);
  }
  Held.push_back({type, context.file ? context.file : "", context.function ? context.function : "",
                  context.category ? context.category : "", context.line, text});
}

}  // namespace

TToolkitStartGuard::TToolkitStartGuard(std::string tried) {
  StartTried = std::move(tried);
  PreviousHandler = qInstallMessageHandler(OnStartMessage);
}

void TToolkitStartGuard::Forget(const QString& start) {
  std::erase_if(Held, [&start](const THeldMessage& m) { return m.Text.startsWith(start); });
}

TToolkitStartGuard::~TToolkitStartGuard() {
  qInstallMessageHandler(PreviousHandler);
  for (const THeldMessage& m : Held) {
    const QMessageLogContext context(m.File.empty() ? nullptr : m.File.c_str(), m.Line,
                                     m.Function.empty() ? nullptr : m.Function.c_str(),
                                     m.Category.empty() ? nullptr : m.Category.c_str());
    if (PreviousHandler) {
      PreviousHandler(m.Type, context, m.Text);
    } else {
      qt_message_output(m.Type, context, m.Text);
    }
  }
  Held.clear();
}
