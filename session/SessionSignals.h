#pragma once
// The signals that end a session: SIGTERM (the session or the system shutting down), SIGHUP
// (the terminal closed) and SIGINT (Ctrl+C in it). The handler only writes the signal's number
// into a pipe; a notifier reads it on the UI thread, which then does the work. Only the first
// counts: a session's end often sends SIGHUP right after SIGTERM, and that must not cut the
// save short. Catch() sets up the pipe and the handlers first thing in main.
//
// Until the window has painted for the first time, nothing has been played and there is nothing
// to save, and the start can be held up for good inside a call no event loop could leave (an X
// server, a compositor or a session manager that has stopped answering): meanwhile the handler
// ends the program itself, at once, with exit code 0. Only _exit runs in it; a save on the
// writer thread then (there is none before the window shows) would leave KRK.Ini whole, since a
// save replaces it by a rename.
//
// Once it has painted, the handler also begins the program's bounded end (ExitBound), so that
// the game ends within the bound even when its UI thread never gets to the signal. From the
// end's beginning on, by a signal or otherwise, every signal that follows is taken in: the end
// goes on, bounded, with the code it began with.
#include <QObject>
#include <functional>

class QSocketNotifier;
class QWidget;

class TSessionSignals final : public QObject {
 public:
  // The three signals are caught from here on, each ending the program at once with exit code
  // 0 until a watcher takes them over. Needs no toolkit. True when they are caught (also when
  // they already were); false when the pipe or a handler cannot be set up, and then their
  // defaults stay.
  static bool Catch();
  // From `window`'s first paint on, calls `onSignal` with the signal's number, on this object's
  // thread, inside any event loop that runs, a modal box's included; until then a signal still
  // ends the program at once. Catches the signals itself when Catch() has not run. False when
  // the pipe or a handler cannot be set up, or when a watcher already exists.
  static bool Install(std::function<void(int)> onSignal, QWidget* window);
  // The signals' defaults come back, unless the program's end has begun: then the handlers
  // stay to the end.
  ~TSessionSignals() override;

 private:
  TSessionSignals(int readEnd, std::function<void(int)> onSignal, QWidget* window);
  bool eventFilter(QObject* watched, QEvent* event) override;
  void Read();

  int ReadEnd_;
  std::function<void(int)> OnSignal_;
  QSocketNotifier* Notifier_ = nullptr;
};
