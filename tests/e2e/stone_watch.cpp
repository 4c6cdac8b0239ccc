// Watches, from outside, whether a game's last stone is on the screen before its result box
// comes. It asks the X server for a damage event whenever the game window's pixels change, and
// for an event whenever a window is made or mapped at the screen's top level; the server sends
// them in the order in which it carried out the requests behind them, so the order in which
// they come here is the order on the screen. The box is made in the same step that maps it,
// and a window manager maps it (its frame) only some time later: the box's window being made
// is the earliest sign of it, the same under every window manager and without one.
//
//   stone_watch [--no-stop] WINDOW PID SHOTS
//
// WINDOW is the game's window (its X id), PID the game's process, SHOTS a path prefix. Lines on
// standard input:
//   arm    forget what was seen so far; prints "armed" once the server has carried out this
//          request, so that what a press sent after that line brings is seen after it.
// The first window made at the top level after "arm" (the game's menus, which it does not
// make then, are not framed and do not count) is the box. The moment it is made, the game is
// stopped with SIGSTOP, the game window's pixels are read from the screen into SHOTS-N.ppm, the
// game goes on (SIGCONT), and one line is printed:
//   box N damaged=CELLS shot=SHOTS-N.ppm
// CELLS (such as "59", or "-" for none) are the cells whose stone square the game had drawn
// into between "arm" and the box. With --no-stop the game is neither stopped nor read;
// instead, half a second after the box was made, a line gives in microseconds from that moment
// when the box's first window at the top level mapped (its frame, under a window manager), and
// when each cell drawn into since "arm" was first drawn (negative: before the box was made):
//   box N map=MICROSECONDS first=CELL:MICROSECONDS,...
// With STONE_WATCH_TRACE set in the environment, every event goes to standard error as well, with
// the time it came in microseconds.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

namespace {

long long NowMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The cells, 1 to 9, whose 75 x 75 stone square (at 13 + 100 k on a board of 300) the rectangle
// touches; `scale` is the window's device pixels per board pixel.
template <typename Each>
void CellsTouched(const XRectangle& r, double scale, Each each) {
  for (int cell = 1; cell <= 9; ++cell) {
    const int left = static_cast<int>((13 + 100 * ((cell - 1) % 3)) * scale);
    const int top = static_cast<int>((13 + 100 * ((cell - 1) / 3)) * scale);
    const int size = static_cast<int>(75 * scale);
    if (r.x < left + size && left < r.x + r.width && r.y < top + size && top < r.y + r.height) each(cell);
  }
}

bool WritePpm(XImage* image, const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", image->width, image->height);
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      const unsigned char rgb[3] = {static_cast<unsigned char>((p & image->red_mask) >> 16),
                                    static_cast<unsigned char>((p & image->green_mask) >> 8),
                                    static_cast<unsigned char>(p & image->blue_mask)};
      std::fwrite(rgb, 1, 3, f);
    }
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  const bool stop = !(argc > 1 && std::strcmp(argv[1], "--no-stop") == 0);
  if (!stop) ++arg;
  if (argc - arg != 3) {
    std::fprintf(stderr, "usage: stone_watch [--no-stop] WINDOW PID SHOTS\n");
    return 2;
  }
  const Window game = std::strtoul(argv[arg], nullptr, 0);
  const pid_t pid = static_cast<pid_t>(std::atoi(argv[arg + 1]));
  const std::string shots = argv[arg + 2];

  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "stone_watch: no X display\n");
    return 1;
  }
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
    std::fprintf(stderr, "stone_watch: the X server has no DAMAGE extension\n");
    return 1;
  }
  const Window root = DefaultRootWindow(dpy);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(dpy, game, &attributes)) return 1;
  const double scale = attributes.width / 300.0;
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XDamageCreate(dpy, game, XDamageReportRawRectangles);
  XSync(dpy, False);
  std::printf("ready\n");
  std::fflush(stdout);

  bool armed = false;                   // the next window made at the top level is the box
  bool recording = false;               // damage counts
  std::map<int, long long> firstDrawn;  // when each cell was first drawn into since "arm"
  int boxes = 0;
  long long madeAt = 0, mappedAt = 0;  // the box's, while its line is still to come (--no-stop)
  std::string input;
  for (;;) {
    pollfd fds[2] = {{ConnectionNumber(dpy), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    int timeout = -1;
    if (madeAt) timeout = static_cast<int>(std::max(0LL, madeAt + 500000 - NowMicroseconds()) / 1000);
    if (!XPending(dpy)) poll(fds, 2, timeout);
    if (fds[1].revents & (POLLIN | POLLHUP)) {
      char buf[256];
      const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) return 0;
      input.append(buf, static_cast<std::size_t>(n));
      for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
        const std::string line = input.substr(0, end);
        input.erase(0, end + 1);
        if (line != "arm") continue;
        XSync(dpy, False);
        // What has come by now came before the arm.
        while (XPending(dpy)) {
          XEvent e;
          XNextEvent(dpy, &e);
        }
        firstDrawn.clear();
        armed = recording = true;
        madeAt = mappedAt = 0;
        std::printf("armed\n");
        std::fflush(stdout);
      }
    }
    if (madeAt && NowMicroseconds() >= madeAt + 500000) {
      std::string cells;
      for (const auto& [cell, at] : firstDrawn)
        cells += (cells.empty() ? "" : ",") + std::to_string(cell) + ":" + std::to_string(at - madeAt);
      std::printf("box %d map=%s first=%s\n", boxes, mappedAt ? std::to_string(mappedAt - madeAt).c_str() : "-",
                  cells.empty() ? "-" : cells.c_str());
      std::fflush(stdout);
      madeAt = mappedAt = 0;
      recording = false;
    }
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      const long long now = NowMicroseconds();
      if (std::getenv("STONE_WATCH_TRACE")) {
        std::fprintf(stderr, "%lld type=%d", now, e.type);
        if (e.type == CreateNotify)
          std::fprintf(stderr, " create %lx parent=%lx or=%d %dx%d", e.xcreatewindow.window, e.xcreatewindow.parent,
                       e.xcreatewindow.override_redirect, e.xcreatewindow.width, e.xcreatewindow.height);
        if (e.type == MapNotify) std::fprintf(stderr, " map %lx or=%d", e.xmap.window, e.xmap.override_redirect);
        if (e.type == damageEvent + XDamageNotify) {
          const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
          std::fprintf(stderr, " damage %d,%d %dx%d", d.area.x, d.area.y, d.area.width, d.area.height);
        }
        std::fprintf(stderr, "\n");
      }
      if (e.type == damageEvent + XDamageNotify) {
        const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
        if (recording && d.drawable == game)
          CellsTouched(d.area, scale, [&](int cell) { firstDrawn.emplace(cell, now); });
      } else if (e.type == MapNotify && e.xmap.event == root && !e.xmap.override_redirect) {
        if (madeAt && !mappedAt) mappedAt = now;
      } else if (e.type == CreateNotify && e.xcreatewindow.parent == root && !e.xcreatewindow.override_redirect &&
                 armed) {
        armed = false;
        ++boxes;
        if (!stop) {
          madeAt = now;
          continue;
        }
        kill(pid, SIGSTOP);
        std::string cells;
        for (const auto& [cell, at] : firstDrawn) cells += std::to_string(cell);
        const std::string path = shots + "-" + std::to_string(boxes) + ".ppm";
        XImage* image = XGetImage(dpy, game, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        const bool written = image && WritePpm(image, path);
        if (image) XDestroyImage(image);
        kill(pid, SIGCONT);
        std::printf("box %d damaged=%s shot=%s\n", boxes, cells.empty() ? "-" : cells.c_str(),
                    written ? path.c_str() : "-");
        std::fflush(stdout);
      }
    }
  }
}
