#pragma once
// The signals that end a session: SIGTERM (the session or the system shutting down), SIGHUP
// (the terminal closed) and SIGINT (Ctrl+C in it). The handler only writes the signal's number
// into a pipe; a notifier reads it on the UI thread, which then does the work. Only the first
// counts: a session's end often sends SIGHUP right after SIGTERM, and that must not cut the
// save short. Catch() sets up the pipe and the handlers first thing in main, so that a signal
// that comes while the program starts waits in the pipe for the watcher and its loop.
#include <QObject>
#include <functional>

class QSocketNotifier;

class TSessionSignals final : public QObject {
 public:
  // The three signals are caught from here on and kept in the pipe until a watcher reads them.
  // Needs no toolkit. True when they are caught (also when they already were); false when the
  // pipe or a handler cannot be set up, and then their defaults stay.
  static bool Catch();
  // Calls `onSignal` with the signal's number, on this object's thread, inside any event loop
  // that runs, a modal box's included; also for a signal caught before the watcher existed.
  // Catches the signals itself when Catch() has not run. False when the pipe or a handler cannot
  // be set up, or when a watcher already exists.
  static bool Install(std::function<void(int)> onSignal, QObject* parent);
  ~TSessionSignals() override;

 private:
  TSessionSignals(int readEnd, std::function<void(int)> onSignal, QObject* parent);
  void Read();

  int ReadEnd_;
  std::function<void(int)> OnSignal_;
  QSocketNotifier* Notifier_ = nullptr;
};
