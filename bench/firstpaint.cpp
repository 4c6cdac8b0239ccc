// Start-up and peak memory of one program run, seen from outside the program.
//
//   firstpaint [--settle MS] [--timeout MS] PROGRAM [ARGS...]
//
// Forks and runs PROGRAM on the X server in $DISPLAY, watches the root window for the
// program's new top-level window (found by its _NET_WM_PID, whether a window manager frames it
// or not), and waits for the first damage on it: the first paint that reached the screen. Then
// it lets the program run on for the settle time (what a program does right after showing
// itself counts toward its memory too), ends it with SIGTERM and takes its peak resident size
// from wait4(). Prints one line:
//
//   first_paint_ms=45.12 peak_kib=38123 hwm_at_paint_kib=36012 map_ms=40.10 cpu_at_paint_ms=30.02
//
// first_paint_ms and map_ms count from the fork; hwm_at_paint_kib is the peak resident size
// when the first paint arrived, cpu_at_paint_ms the CPU time all its threads had used by then
// (less swayed by a busy machine than the wall-clock figures).
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace {

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Windows vanish between an event and our request about them; that is no error here.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

long ProcKib(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const std::size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atol(line.c_str() + n + 1);
  return -1;
}

long WindowPid(Display* dpy, Window w, Atom netWmPid) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(dpy, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && count == 1)
      pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
    XFree(data);
  }
  return pid;
}

// CPU time all the program's threads have run so far, in ms.
double CpuMs(pid_t pid) {
  const std::string base = "/proc/" + std::to_string(pid) + "/task/";
  DIR* dir = opendir(base.c_str());
  if (!dir) return -1;
  double ns = 0;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream stat(base + entry->d_name + "/schedstat");
    double run = 0;
    if (stat >> run) ns += run;
  }
  closedir(dir);
  return ns / 1e6;
}

[[noreturn]] void Usage() {
  std::fprintf(stderr, "usage: firstpaint [--settle MS] [--timeout MS] PROGRAM [ARGS...]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  int settleMs = 1000;
  int timeoutMs = 20000;
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    if (std::strcmp(argv[arg], "--settle") == 0 && arg + 1 < argc) settleMs = std::atoi(argv[++arg]);
    else if (std::strcmp(argv[arg], "--timeout") == 0 && arg + 1 < argc) timeoutMs = std::atoi(argv[++arg]);
    else Usage();
  }
  if (arg >= argc) Usage();

  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "firstpaint: cannot open display '%s'\n", getenv("DISPLAY") ? getenv("DISPLAY") : "");
    return 1;
  }
  int damageEvent = 0, damageError = 0;
  if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
    std::fprintf(stderr, "firstpaint: the X server has no DAMAGE extension\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  const Window root = DefaultRootWindow(dpy);
  const Atom netWmPid = XInternAtom(dpy, "_NET_WM_PID", False);
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);

  const double start = NowMs();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("firstpaint: fork");
    return 1;
  }
  if (child == 0) {
    close(ConnectionNumber(dpy));
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execvp(argv[arg], argv + arg);
    std::fprintf(stderr, "firstpaint: cannot run %s: %s\n", argv[arg], std::strerror(errno));
    _exit(127);
  }

  struct TWatched {
    Damage damage = 0;
    double firstDamage = -1;
  };
  std::map<Window, TWatched> watched;
  Window target = None;
  double mapped = -1, painted = -1;

  // A window we learnt of: follow it wherever it is reparented, and track its damage from
  // the start, before anyone could draw on it.
  auto watch = [&](Window w) -> bool {
    if (watched.count(w)) return false;
    XSelectInput(dpy, w, StructureNotifyMask);
    watched[w].damage = XDamageCreate(dpy, w, XDamageReportNonEmpty);
    XWindowAttributes attrs{};
    // Mapped before we listened: its MapNotify is gone, so take it as mapped now.
    return XGetWindowAttributes(dpy, w, &attrs) && attrs.map_state != IsUnmapped;
  };
  int created = 0;
  std::vector<long> mappedPids;  // of every mapped window that was not the one, for the report
  auto onMapped = [&](Window w) {
    if (target != None) return;
    const long owner = WindowPid(dpy, w, netWmPid);
    if (owner != child) {
      mappedPids.push_back(owner);
      return;
    }
    target = w;
    mapped = NowMs();
    if (watched[w].firstDamage >= 0) painted = watched[w].firstDamage;
  };

  int status = 0;
  rusage usage{};
  bool exited = false;
  while (painted < 0) {
    while (XPending(dpy) && painted < 0) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      const double now = NowMs();
      if (ev.type == CreateNotify && ev.xcreatewindow.parent == root) {
        const Window w = ev.xcreatewindow.window;
        ++created;
        if (watch(w)) onMapped(w);
      } else if (ev.type == MapNotify) {
        watch(ev.xmap.window);
        onMapped(ev.xmap.window);
      } else if (ev.type == damageEvent + XDamageNotify) {
        const auto* de = reinterpret_cast<const XDamageNotifyEvent*>(&ev);
        auto it = watched.find(de->drawable);
        if (it == watched.end()) continue;
        if (it->second.firstDamage < 0) it->second.firstDamage = now;
        if (de->drawable == target) painted = it->second.firstDamage;
      }
    }
    if (painted >= 0) break;
    if (wait4(child, &status, WNOHANG, &usage) == child) {
      exited = true;
      break;
    }
    if (NowMs() - start > timeoutMs) break;
    pollfd pfd{ConnectionNumber(dpy), POLLIN, 0};
    poll(&pfd, 1, 20);
  }

  if (painted < 0) {
    if (exited) std::fprintf(stderr, "firstpaint: %s ended (status %d) before painting a window\n", argv[arg], status);
    else {
      std::fprintf(stderr, "firstpaint: no painted window of %s within %d ms%s; %d windows created", argv[arg],
                   timeoutMs, target != None ? " (it mapped one)" : "", created);
      for (long owner : mappedPids) std::fprintf(stderr, ", one mapped by pid %ld", owner);
      std::fprintf(stderr, " (the program is pid %d)\n", static_cast<int>(child));
    }
    if (!exited) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    return 1;
  }
  const long hwmAtPaint = ProcKib(child, "VmHWM");
  const double cpuAtPaint = CpuMs(child);
  for (auto& [w, info] : watched) XDamageDestroy(dpy, info.damage);
  XSync(dpy, True);

  if (settleMs > 0) {
    timespec pause{settleMs / 1000, static_cast<long>(settleMs % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
  }
  if (wait4(child, &status, WNOHANG, &usage) != child) {
    kill(child, SIGTERM);
    if (wait4(child, &status, 0, &usage) != child) {
      std::perror("firstpaint: wait4");
      return 1;
    }
  } else {
    std::fprintf(stderr, "firstpaint: %s ended by itself while settling\n", argv[arg]);
  }
  std::printf("first_paint_ms=%.2f peak_kib=%ld hwm_at_paint_kib=%ld map_ms=%.2f cpu_at_paint_ms=%.2f\n",
              painted - start, usage.ru_maxrss, hwmAtPaint, mapped - start, cpuAtPaint);
  XCloseDisplay(dpy);
  return 0;
}
