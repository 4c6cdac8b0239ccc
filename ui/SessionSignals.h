#pragma once
// The signals that end a session: SIGTERM (the session or the system shutting down), SIGHUP
// (the terminal closed) and SIGINT (Ctrl+C in it). The handler only writes the signal's number
// into a pipe; a notifier reads it on the UI thread, which then does the work. Only the first
// counts: a session's end often sends SIGHUP right after SIGTERM, and that must not cut the
// save short.
#include <QObject>
#include <functional>

class QSocketNotifier;

class TSessionSignals final : public QObject {
 public:
  // Calls `onSignal` with the signal's number, on this object's thread, inside any event loop
  // that runs, a modal box's included. False when the pipe or a handler cannot be set up.
  static bool Install(std::function<void(int)> onSignal, QObject* parent);
  ~TSessionSignals() override;

 private:
  TSessionSignals(int readEnd, std::function<void(int)> onSignal, QObject* parent);
  void Read();

  int ReadEnd_;
  std::function<void(int)> OnSignal_;
  QSocketNotifier* Notifier_ = nullptr;
};
