// Plays the game on its X server as a player would, and times from outside what the player
// meets after each press: the stone in the window's pixels, the result box mapping, and the
// first sample of the game's sound on the sound server's sink.
//
//   play_probe WINDOW GAME_PID MONITOR_SOURCE [RATE]
//
// WINDOW is the board's window (its id, as xdotool prints it), GAME_PID the game's process,
// whose boxes are the only other windows watched; MONITOR_SOURCE the monitor of the sink the
// game plays to (such as krk_test.monitor), recorded at 5 ms fragments, each stamped as it comes.
// The board must be empty, the player's turn.
//
// Reads one command a line on standard input: "game" plays one game to its end, pressing the
// first free cell each turn through XTEST, closes the result box with Return and waits for the
// empty board; "quit" ends. Prints "ready" once it has the board and the recording, then per
// game one "move" line for every press the game went on after, and one "end" line:
//
//   move stone_ms=3.1 answer_ms=3.2
//   end result=computer stone_ms=9.8 answer_ms=9.8 last_stone_ms=9.8 box_ms=7.0 sound_ms=17.5
//
// Each time is from the moment the press went to the X server: stone_ms to the pressed cell's
// stone in the window's pixels (read on the window's damage, the window redirected so that a box
// over it hides nothing), answer_ms to the computer's stone, last_stone_ms to the stone that
// ended the game (the computer's when it won or filled the board), box_ms to the result box's MapNotify,
// sound_ms to its first sample above silence on the sink (none for a draw; the fragment's
// arrival, less the samples after it in the fragment). A fault ends the probe with an "error"
// line and exit status 1.
#include <poll.h>
#include <pthread.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include "engine/Geometry.h"

namespace {

double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

[[noreturn]] void Fail(const std::string& what) {
  std::printf("error %s\n", what.c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "play_probe: %s\n", what.c_str());
  _exit(1);
}

// Windows vanish between an event and a request about them; that is no fault here.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// ---- The sink's monitor, recorded on a thread of its own -------------------------------------

struct TRecorder {
  pa_simple* Stream = nullptr;
  int Rate = 22050;
  int Wake = -1;                       // eventfd: a sound was found after the arming
  std::atomic<double> ArmedAt{-1};     // find the first sample that comes after this
  std::atomic<double> SoundAt{-1};     // its time, once found
  std::atomic<double> LastLoudAt{-1};  // arrival of the latest fragment with sound in it
  std::atomic<bool> Running{false};
};

// Above this a sample is sound: some -42 dB under full scale. The null sink gives exact zeros.
constexpr int kLoud = 256;

void* Record(void* arg) {
  auto& rec = *static_cast<TRecorder*>(arg);
  const std::size_t samples = static_cast<std::size_t>(rec.Rate) * 5 / 1000;
  std::vector<std::int16_t> chunk(samples);
  for (;;) {
    int err = 0;
    if (pa_simple_read(rec.Stream, chunk.data(), chunk.size() * sizeof(std::int16_t), &err) < 0)
      Fail(std::string("recording the sink: ") + pa_strerror(err));
    const double arrived = NowMs();
    rec.Running = true;
    const double armed = rec.ArmedAt.load();
    for (std::size_t i = 0; i < samples; ++i) {
      if (std::abs(static_cast<int>(chunk[i])) <= kLoud) continue;
      rec.LastLoudAt = arrived;
      if (armed >= 0 && rec.SoundAt.load() < 0 && arrived > armed) {
        rec.SoundAt = arrived - 1000.0 * static_cast<double>(samples - 1 - i) / rec.Rate;
        const std::uint64_t one = 1;
        (void)!write(rec.Wake, &one, sizeof one);
      }
      break;
    }
  }
  return nullptr;
}

// ---- The board, as the window's pixels show it ---------------------------------------------

enum class TOwner { Empty, Player, Computer };

struct TProbe {
  Display* Dpy = nullptr;
  Window Root = None;
  Window Main = None;
  long GamePid = 0;
  int DamageEvent = 0;
  Damage BoardDamage = 0;
  Atom NetWmPid = None;
  std::vector<std::uint32_t> Empty;  // the empty board, kBoardSize squared, one pixel a word
  std::array<TOwner, 10> Owner{};
  TRecorder Rec;

  // Filled in while a press is under way.
  double PressedAt = -1;
  double DamagedAt = -1;  // the earliest damage not yet read
  Window Box = None;
  double BoxAt = -1;
  bool BoxGone = false;
};

std::vector<std::uint32_t> ReadBoard(TProbe& p) {
  XImage* image = XGetImage(p.Dpy, p.Main, 0, 0, kBoardSize, kBoardSize, AllPlanes, ZPixmap);
  if (!image) Fail("cannot read the window's pixels");
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kBoardSize) * kBoardSize);
  for (int y = 0; y < kBoardSize; ++y)
    for (int x = 0; x < kBoardSize; ++x)
      pixels[static_cast<std::size_t>(y) * kBoardSize + x] = static_cast<std::uint32_t>(XGetPixel(image, x, y));
  XDestroyImage(image);
  return pixels;
}

// Whether cell 1 to 9 holds a stone in `pixels`: a good part of its stone's square differs from
// the empty board's.
bool HasStone(const TProbe& p, const std::vector<std::uint32_t>& pixels, int cell) {
  const TPoint at = StoneTopLeft(cell);
  int differing = 0;
  for (int y = at.Y; y < at.Y + kStoneSize; ++y)
    for (int x = at.X; x < at.X + kStoneSize; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * kBoardSize + x;
      const std::uint32_t a = pixels[i], b = p.Empty[i];
      int most = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const int d = std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff));
        if (d > most) most = d;
      }
      differing += most > 48;
    }
  return differing > kStoneSize * kStoneSize / 20;
}

long WindowPid(const TProbe& p, Window w) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(p.Dpy, w, p.NetWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (type == XA_CARDINAL && format == 32 && count == 1) pid = static_cast<long>(*reinterpret_cast<long*>(data));
    XFree(data);
  }
  return pid;
}

// A window of the game other than the board's, managed by the window manager: a box.
bool IsBox(const TProbe& p, Window w) {
  if (w == p.Main || WindowPid(p, w) != p.GamePid) return false;
  XWindowAttributes attrs{};
  return XGetWindowAttributes(p.Dpy, w, &attrs) && !attrs.override_redirect;
}

// Handles the X events that have come; stamps what the press under way brought.
void DrainEvents(TProbe& p) {
  while (XPending(p.Dpy)) {
    XEvent ev;
    XNextEvent(p.Dpy, &ev);
    const double now = NowMs();
    if (ev.type == CreateNotify) {
      // Listen to each new window of the root from the start: its own MapNotify comes wherever
      // the window manager reparents it.
      XSelectInput(p.Dpy, ev.xcreatewindow.window, StructureNotifyMask);
      XWindowAttributes attrs{};
      if (p.Box == None && XGetWindowAttributes(p.Dpy, ev.xcreatewindow.window, &attrs) &&
          attrs.map_state != IsUnmapped && IsBox(p, ev.xcreatewindow.window)) {
        p.Box = ev.xcreatewindow.window;  // mapped before we listened: taken as mapped now
        p.BoxAt = now;
      }
    } else if (ev.type == MapNotify && ev.xmap.window == ev.xmap.event) {
      if (p.Box == None && IsBox(p, ev.xmap.window)) {
        p.Box = ev.xmap.window;
        p.BoxAt = now;
      }
    } else if ((ev.type == UnmapNotify && ev.xunmap.window == ev.xunmap.event) || ev.type == DestroyNotify) {
      const Window w = ev.type == UnmapNotify ? ev.xunmap.window : ev.xdestroywindow.window;
      if (w == p.Box) p.BoxGone = true;
      if (w == p.Main) Fail("the board's window went away");
    } else if (ev.type == p.DamageEvent + XDamageNotify) {
      if (p.DamagedAt < 0) p.DamagedAt = now;
    }
  }
}

// Waits up to `ms` for X events or a found sound, and handles what came.
void Wait(TProbe& p, double ms) {
  pollfd fds[2] = {{ConnectionNumber(p.Dpy), POLLIN, 0}, {p.Rec.Wake, POLLIN, 0}};
  XFlush(p.Dpy);
  if (!XPending(p.Dpy)) poll(fds, 2, ms < 1 ? 1 : static_cast<int>(std::ceil(ms)));
  if (fds[1].revents & POLLIN) {
    std::uint64_t n = 0;
    (void)!read(p.Rec.Wake, &n, sizeof n);
  }
  DrainEvents(p);
}

// The board read again after damage; `when` is when that damage came (-1 when none did).
std::vector<std::uint32_t> ReadDamaged(TProbe& p, double& when) {
  when = p.DamagedAt;
  p.DamagedAt = -1;
  XDamageSubtract(p.Dpy, p.BoardDamage, None, None);
  return ReadBoard(p);
}

bool LineOf(const std::array<TOwner, 10>& owner, TOwner who) {
  static constexpr int kLines[8][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 4, 7},
                                       {2, 5, 8}, {3, 6, 9}, {1, 5, 9}, {3, 5, 7}};
  for (const auto& line : kLines)
    if (owner[line[0]] == who && owner[line[1]] == who && owner[line[2]] == who) return true;
  return false;
}

bool Full(const std::array<TOwner, 10>& owner) {
  for (int c = 1; c <= 9; ++c)
    if (owner[c] == TOwner::Empty) return false;
  return true;
}

std::string Ms(double from, double to) {
  if (from < 0 || to < 0) return "none";
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", to - from);
  return text;
}

void Press(TProbe& p, int cell) {
  const TSquare square = CellSquare(cell);
  int rootX = 0, rootY = 0;
  Window child = None;
  XTranslateCoordinates(p.Dpy, p.Main, p.Root, square.Left + square.Size / 2, square.Top + square.Size / 2, &rootX,
                        &rootY, &child);
  XTestFakeMotionEvent(p.Dpy, -1, rootX, rootY, CurrentTime);
  XSync(p.Dpy, False);
  DrainEvents(p);
  // Damage from before the press brings nothing of it.
  XDamageSubtract(p.Dpy, p.BoardDamage, None, None);
  p.DamagedAt = -1;
  p.Box = None;
  p.BoxAt = -1;
  p.BoxGone = false;
  p.Rec.SoundAt = -1;
  p.PressedAt = NowMs();
  p.Rec.ArmedAt = p.PressedAt;
  XTestFakeButtonEvent(p.Dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(p.Dpy, 1, False, CurrentTime);
  XFlush(p.Dpy);
}

// Closes the result box with Return once it has the keyboard, and waits for the empty board.
void CloseBox(TProbe& p) {
  double deadline = NowMs() + 10000;
  for (;;) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(p.Dpy, &focus, &revert);
    if (focus == p.Box) break;
    if (NowMs() > deadline) Fail("the result box did not get the keyboard");
    Wait(p, 5);
  }
  const KeyCode ret = XKeysymToKeycode(p.Dpy, XK_Return);
  XTestFakeKeyEvent(p.Dpy, ret, True, CurrentTime);
  XTestFakeKeyEvent(p.Dpy, ret, False, CurrentTime);
  XFlush(p.Dpy);
  deadline = NowMs() + 10000;
  while (!p.BoxGone) {
    if (NowMs() > deadline) Fail("the result box stays open after Return");
    Wait(p, 50);
  }
  for (;;) {
    double when = 0;
    const auto pixels = ReadDamaged(p, when);
    bool empty = true;
    for (int c = 1; c <= 9 && empty; ++c) empty = !HasStone(p, pixels, c);
    if (empty) break;
    if (NowMs() > deadline) Fail("the board is not empty after the result box");
    Wait(p, 50);
  }
  p.Owner.fill(TOwner::Empty);
}

// One game from the empty board to its end.
void PlayGame(TProbe& p) {
  p.Owner.fill(TOwner::Empty);
  for (;;) {
    int cell = 1;
    while (p.Owner[cell] != TOwner::Empty) ++cell;
    Press(p, cell);
    p.Owner[cell] = TOwner::Player;
    double stoneAt = -1, answerAt = -1;
    int answer = 0;
    const bool playerEnds = LineOf(p.Owner, TOwner::Player) || Full(p.Owner);
    const double deadline = p.PressedAt + 20000;
    for (;;) {
      if (p.DamagedAt >= 0) {
        double when = 0;
        const auto pixels = ReadDamaged(p, when);
        if (stoneAt < 0 && HasStone(p, pixels, cell)) stoneAt = when;
        for (int c = 1; c <= 9 && answer == 0; ++c)
          if (p.Owner[c] == TOwner::Empty && HasStone(p, pixels, c)) {
            answer = c;
            answerAt = when;
            p.Owner[c] = TOwner::Computer;
          }
      }
      const bool ends = playerEnds || (answer != 0 && (LineOf(p.Owner, TOwner::Computer) || Full(p.Owner)));
      if (p.Box != None && !ends) {
        char* name = nullptr;
        std::string title;
        if (XFetchName(p.Dpy, p.Box, &name) && name) {
          title = name;
          XFree(name);
        }
        Fail("a box (" + title + ") came after the press on cell " + std::to_string(cell) + ", which ends no game");
      }
      if (stoneAt >= 0 && !ends && answer != 0) {
        std::printf("move stone_ms=%s answer_ms=%s\n", Ms(p.PressedAt, stoneAt).c_str(),
                    Ms(p.PressedAt, answerAt).c_str());
        break;
      }
      const bool draw = ends && !LineOf(p.Owner, TOwner::Player) && !LineOf(p.Owner, TOwner::Computer);
      const bool soundDone = draw || p.Rec.SoundAt.load() >= 0;
      const bool stonesDone = stoneAt >= 0 && (playerEnds || answer != 0);
      if (ends && stonesDone && p.BoxAt >= 0 && soundDone) {
        const char* result = LineOf(p.Owner, TOwner::Player) ? "player" : draw ? "draw" : "computer";
        // The stone that ended the game: the computer's answer when it won or filled the board.
        const double lastAt = answer != 0 ? answerAt : stoneAt;
        std::printf("end result=%s stone_ms=%s answer_ms=%s last_stone_ms=%s box_ms=%s sound_ms=%s\n", result,
                    Ms(p.PressedAt, stoneAt).c_str(), Ms(p.PressedAt, answerAt).c_str(),
                    Ms(p.PressedAt, lastAt).c_str(), Ms(p.PressedAt, p.BoxAt).c_str(),
                    draw ? "none" : Ms(p.PressedAt, p.Rec.SoundAt.load()).c_str());
        std::fflush(stdout);
        CloseBox(p);
        return;
      }
      if (NowMs() > deadline) {
        Fail("after the press on cell " + std::to_string(cell) + ": stone " + Ms(p.PressedAt, stoneAt) + ", answer " +
             Ms(p.PressedAt, answerAt) + ", box " + Ms(p.PressedAt, p.BoxAt) + ", sound " +
             Ms(p.PressedAt, p.Rec.SoundAt.load()) + (ends ? " (the game ends here)" : ""));
      }
      Wait(p, deadline - NowMs());
    }
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: play_probe WINDOW GAME_PID MONITOR_SOURCE [RATE]\n");
    return 2;
  }
  // The probe's stamps must not wait for the processor behind the load it measures under: its
  // threads (and the sound client's, started later) run before any ordinary one.
  const sched_param priority{10};
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) != 0)
    std::fprintf(stderr, "play_probe: no real-time priority; under load its stamps come late\n");
  TProbe p;
  p.Main = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  p.GamePid = std::atol(argv[2]);
  p.Rec.Rate = argc > 4 ? std::atoi(argv[4]) : 22050;

  p.Dpy = XOpenDisplay(nullptr);
  if (!p.Dpy) Fail("cannot open the display");
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(p.Dpy, &event, &error, &major, &minor)) Fail("the X server has no XTEST");
  if (!XCompositeQueryExtension(p.Dpy, &event, &error)) Fail("the X server has no Composite");
  if (!XDamageQueryExtension(p.Dpy, &p.DamageEvent, &error)) Fail("the X server has no DAMAGE");
  XSetErrorHandler(IgnoreErrors);
  p.Root = DefaultRootWindow(p.Dpy);
  p.NetWmPid = XInternAtom(p.Dpy, "_NET_WM_PID", False);
  XSelectInput(p.Dpy, p.Root, SubstructureNotifyMask);
  XSelectInput(p.Dpy, p.Main, StructureNotifyMask);
  // The window's own pixels, whatever lies over it on the screen.
  XCompositeRedirectWindow(p.Dpy, p.Main, CompositeRedirectAutomatic);
  p.BoardDamage = XDamageCreate(p.Dpy, p.Main, XDamageReportNonEmpty);
  XSync(p.Dpy, False);
  p.Empty = ReadBoard(p);

  const pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(p.Rec.Rate), 1};
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.fragsize = static_cast<std::uint32_t>(p.Rec.Rate * 5 / 1000 * sizeof(std::int16_t));
  int err = 0;
  p.Rec.Stream =
      pa_simple_new(nullptr, "play_probe", PA_STREAM_RECORD, argv[3], "sink monitor", &format, nullptr, &attr, &err);
  if (!p.Rec.Stream) Fail(std::string("cannot record ") + argv[3] + ": " + pa_strerror(err));
  p.Rec.Wake = eventfd(0, EFD_NONBLOCK);
  pthread_t thread{};
  if (pthread_create(&thread, nullptr, Record, &p.Rec) != 0) Fail("cannot start the recording thread");
  const double deadline = NowMs() + 10000;
  while (!p.Rec.Running) {
    if (NowMs() > deadline) Fail("nothing recorded from the sink");
    Wait(p, 5);
  }
  std::printf("ready\n");
  std::fflush(stdout);

  std::string command;
  while (std::getline(std::cin, command)) {
    if (command == "quit") break;
    if (command != "game") Fail("unknown command '" + command + "'");
    PlayGame(p);
    std::fflush(stdout);
  }
  std::fflush(stdout);
  _exit(0);
}
