#include "session/SessionSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QEvent>
#include <QSocketNotifier>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "exit/ExitBound.h"

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The write end of the pipe: set before the handlers are, never changed after.
volatile std::sig_atomic_t WriteEnd = -1;
// Whether a signal ends the program at once: nothing has been played yet. Read by the handler on
// whichever thread the signal comes to, so an atomic that needs no lock.
std::atomic<bool> EndAtOnce{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// The read end while no watcher holds it, and whether one does.
int ReadEnd = -1;
bool Watched = false;

extern "C" void OnSessionSignal(int number) {
  // The end is under way and bounded: it keeps the code it began with, whatever follows.
  if (ExitBound::Ending()) return;
  if (EndAtOnce.load()) _exit(0);
  // The end is bounded from this moment on, however it goes (from the close's beginning, when a
  // close waits for its save): the UI thread may be held where no notifier reaches it (in a call
  // to a display that has stopped answering, say), and the game then ends by the bound, with
  // what the writer thread has saved. Only the signal that begins it goes on to the UI thread.
  if (!ExitBound::BeginInSignalHandler(0)) return;
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  const int fd = WriteEnd;
  if (fd >= 0 && write(fd, &byte, 1) < 0) {
    // A full pipe already holds a signal the UI thread has yet to read: nothing is lost.
  }
  errno = saved;
}

void RestoreDefaults() {
  for (const int number : kSignals) std::signal(number, SIG_DFL);
}

}  // namespace

bool TSessionSignals::Catch() {
  if (WriteEnd != -1) return true;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  WriteEnd = ends[1];
  EndAtOnce = true;
  struct sigaction action {};
  action.sa_handler = OnSessionSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int number : kSignals) {
    if (sigaction(number, &action, nullptr) != 0) {
      RestoreDefaults();
      EndAtOnce = false;
      close(ends[0]);
      close(ends[1]);
      WriteEnd = -1;
      return false;
    }
  }
  ReadEnd = ends[0];
  return true;
}

bool TSessionSignals::Install(std::function<void(int)> onSignal, QWidget* window) {
  if (Watched) return false;  // one watcher per process
  if (!Catch()) return false;
  Watched = true;
  const int readEnd = ReadEnd;
  ReadEnd = -1;
  new TSessionSignals(readEnd, std::move(onSignal), window);
  return true;
}

TSessionSignals::TSessionSignals(int readEnd, std::function<void(int)> onSignal, QWidget* window)
    : QObject(window), ReadEnd_(readEnd), OnSignal_(std::move(onSignal)) {
  Notifier_ = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
  connect(Notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
  window->installEventFilter(this);
}

bool TSessionSignals::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint) {
    // The player sees the board and can play from now on: a signal saves what is played first.
    // One that came meanwhile has ended the program already; none waits in the pipe.
    EndAtOnce = false;
    watched->removeEventFilter(this);
  }
  return false;
}

TSessionSignals::~TSessionSignals() {
  EndAtOnce = false;
  Notifier_->setEnabled(false);
  Watched = false;
  if (ExitBound::Ending()) {
    // The window goes as the program ends: the handlers stay, and a signal that comes meanwhile
    // is taken in without changing the end's code. They stay to the last, so the pipe does too.
    ReadEnd = ReadEnd_;
    return;
  }
  // The handlers go before the pipe they write to; one still running on another thread then
  // finds no pipe rather than a closed one.
  RestoreDefaults();
  const int writeEnd = WriteEnd;
  WriteEnd = -1;
  close(writeEnd);
  close(ReadEnd_);
}

void TSessionSignals::Read() {
  unsigned char byte = 0;
  int first = 0;
  while (read(ReadEnd_, &byte, 1) == 1)
    if (first == 0) first = byte;
  if (first == 0 || !OnSignal_) return;
  // Called once: what the signal asks for is under way.
  auto onSignal = std::move(OnSignal_);
  OnSignal_ = nullptr;
  onSignal(first);
}
