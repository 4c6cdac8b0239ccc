// From a left press on a free cell to the window painted again with the player's stone and
// the computer's answer, on the offscreen platform. Boxes and sound are silent stand-ins, so a
// game's end waits for no one but the disk; the random source is the program's own.
//
//   press_bench [presses] [warm-up presses]
//
// Prints the median, p95 and worst time of the presses after the warm-up, for the strong mode
// and the plain one, and for the presses that end a game the time to the result box, which
// opens once the game's tally is in the settings file, or at the window's bound. KRK.Ini goes
// into a new folder in $XDG_CONFIG_HOME when that is set (bench/run sets it to a disk whose
// sync is slow too), or else into a temporary folder.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/ProgramEnd.h"
#include "engine/Geometry.h"
#include "settings/SettingsFile.h"
#include "sound/Sound.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

namespace {

// The clock of the press being measured.
QElapsedTimer PressClock;

struct TSilentDialogs final : IDialogs {
  int Shown = 0;
  double ResultAfter = 0;  // ms from the press to the last result box
  void Information(QWidget*, const std::string&, const std::string&) override {
    ResultAfter = static_cast<double>(PressClock.nsecsElapsed()) / 1e6;
    ++Shown;
  }
  void Error(QWidget*, const std::string&) override { ++Shown; }
  void StopError(QWidget*, const std::string&) override { ++Shown; }
  std::optional<std::string> InputName(QWidget*, const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
};

struct TSilentSound final : ISound {
  void Play(const char*) override {}
};

// Counts the window's paint events and remembers what the last one covered, and all that the
// paints since the press covered: each stone is painted on its own, as it is placed.
struct TPaintCounter final : QObject {
  int Paints = 0;
  QRegion Last;
  QRegion Since;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++Paints;
      Last = static_cast<QPaintEvent*>(event)->region();
      Since += Last;
    }
    return false;
  }
};

int Stones(TGame& game) {
  int n = 0;
  for (int c = 1; c <= 9; ++c) n += game.Board[c].Owner != 0;
  return n;
}

// Lets the event loop run until the window has been painted `after` times.
bool WaitForPaint(TPaintCounter& counter, int after) {
  QElapsedTimer guard;
  guard.start();
  while (counter.Paints < after) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (guard.elapsed() > 2000) return false;
  }
  return true;
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const double at = p * static_cast<double>(v.size() - 1);
  const auto i = static_cast<std::size_t>(at);
  if (i + 1 >= v.size()) return v.back();
  return v[i] + (at - static_cast<double>(i)) * (v[i + 1] - v[i]);
}

struct TResult {
  std::vector<double> Continued;  // ms; the game went on: the player's stone and the answer
  std::vector<double> Ended;      // ms; the press ended a game and the board was cleared
  std::vector<double> ToBox;      // ms; the press ended a game: until the result box opened
  int PartialPaints = 0;          // paints that covered less than the whole window
};

TResult Measure(bool strong, int presses, int warmUp) {
  TSilentDialogs dialogs;
  TSilentSound sound;
  TClockRandom random;
  TSettingsStore store(SettingsFileName());
  TProgramEnd end(store);
  TfrmMain window(TServices{dialogs, sound, random, store, end});
  window.Settings.StrongMode = strong;
  window.UguModus->setChecked(strong);
  TPaintCounter counter;
  window.installEventFilter(&counter);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) {
    std::fprintf(stderr, "press_bench: the window was never exposed\n");
    std::exit(1);
  }
  WaitForPaint(counter, 1);
  QWindow* handle = window.windowHandle();

  std::mt19937 pick(12345);
  TResult result;
  for (int n = 0; n < warmUp + presses; ++n) {
    TGame& game = window.Game();
    // A free cell, as a player would choose one.
    std::vector<int> free;
    for (int c = 1; c <= 9; ++c)
      if (game.Board[c].Owner == 0) free.push_back(c);
    const int cell = free[std::uniform_int_distribution<std::size_t>(0, free.size() - 1)(pick)];
    const TSquare square = CellSquare(cell);
    const QPoint at(square.Left + square.Size / 2, square.Top + square.Size / 2);
    std::uint8_t before[10];
    for (int c = 1; c <= 9; ++c) before[c] = game.Board[c].Owner;
    const int stonesBefore = Stones(game);
    const int paintsBefore = counter.Paints;
    const int boxesBefore = dialogs.Shown;
    counter.Since = QRegion();

    PressClock.start();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
    const bool painted = WaitForPaint(counter, paintsBefore + 1);
    const double ms = static_cast<double>(PressClock.nsecsElapsed()) / 1e6;
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at);

    if (!painted) {
      std::fprintf(stderr, "press_bench: no paint after a press on cell %d\n", cell);
      std::exit(1);
    }
    const bool ended = dialogs.Shown != boxesBefore;
    if (!ended) {
      // The paints have to take in both new stones, not just happen.
      bool covered = Stones(game) == stonesBefore + 2;
      for (int c = 1; c <= 9; ++c)
        if (before[c] == 0 && game.Board[c].Owner != 0)
          covered =
              covered &&
              QRegion(game.Board[c].X, game.Board[c].Y, kStoneSize, kStoneSize).subtracted(counter.Since).isEmpty();
      if (!covered) {
        std::fprintf(stderr, "press_bench: the paint after the press on cell %d missed a stone\n", cell);
        std::exit(1);
      }
    }
    if (n >= warmUp) {
      (ended ? result.Ended : result.Continued).push_back(ms);
      if (ended) result.ToBox.push_back(dialogs.ResultAfter);
      if (counter.Last.boundingRect() != window.rect()) ++result.PartialPaints;
    }
    // A board with no room for one more press and answer starts again, outside the timing.
    if (!ended && Stones(game) >= 8) {
      const int paints = counter.Paints;
      window.NeuesSpiel1Click();
      WaitForPaint(counter, paints + 1);
    }
    // Whatever else is queued (the release) is handled before the next press.
    QCoreApplication::processEvents();
  }
  window.hide();
  return result;
}

void Report(const char* mode, const TResult& r) {
  auto line = [&](const char* what, const std::vector<double>& v) {
    if (v.empty()) return;
    std::printf("press %-6s %-9s n=%-5zu median %.3f ms  p95 %.3f ms  max %.3f ms\n", mode, what, v.size(),
                Percentile(v, 0.5), Percentile(v, 0.95), *std::max_element(v.begin(), v.end()));
  };
  line("answered", r.Continued);
  line("game-end", r.Ended);
  line("to-box", r.ToBox);
  std::vector<double> all = r.Continued;
  all.insert(all.end(), r.Ended.begin(), r.Ended.end());
  if (all.empty()) return;
  line("all", all);
  std::printf("press %-6s %d of %zu paints covered only part of the window\n", mode, r.PartialPaints, all.size());
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const QString given = qEnvironmentVariable("XDG_CONFIG_HOME");
  QTemporaryDir config(given.isEmpty() ? QDir::tempPath() + "/press_bench-XXXXXX" : given + "/press_bench-XXXXXX");
  if (!config.isValid()) {
    std::fprintf(stderr, "press_bench: no folder for the settings file in %s\n", qPrintable(given));
    return 1;
  }
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QApplication app(argc, argv);
  const int presses = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int warmUp = argc > 2 ? std::atoi(argv[2]) : 50;
  if (presses <= 0 || warmUp < 0) {
    std::fprintf(stderr, "usage: press_bench [presses] [warm-up presses]\n");
    return 2;
  }
  for (bool strong : {true, false}) {
    const TResult r = Measure(strong, presses, warmUp);
    Report(strong ? "strong" : "plain", r);
  }
  return 0;
}
