#pragma once
// The end of the program, whatever asks for it: the window's close (the End command, Alt+F4, the
// close box, the session manager's end of the session), a signal (SIGTERM, SIGHUP, SIGINT), or
// the display gone. It runs once, in this order, however many more requests come:
//
//   1. the end begins, and with it its one bound: from the first request on, the final save has
//      kSaveBound to land and what is left kCut more. The watchdog (exit/ExitBound.h) holds the
//      program to it whatever holds it up: a signal arms it in its handler, from the close's
//      beginning when a close is waiting; the close itself arms it at step 5, since a refused
//      save may still call the close off;
//   2. every window of the game hides at once;
//   3. the final save is handed to the settings' writer: the file as it is then, written only
//      when it lacks the settings; a save of the same settings already landing is joined;
//   4. the UI thread waits for it, up to the bound: nothing is left on the screen to answer;
//   5. the toolkit's loops end, and the window, the services, the toolkit and the libraries'
//      exit handlers go under the watchdog, which cuts them kCut after the save has landed;
//   6. the program ends with the end's code: 0, or 1 with a line on standard error when the
//      settings could not be saved.
//
// A close whose save is refused is called off instead, unless a signal came meanwhile: the
// window comes back with the report, so that the player can mend the cause, and a second
// refusal ends all the same once reported. The display gone ends through exit() from inside the
// toolkit: steps 1, 4 and 5 happen there (the session's lost-display report begins the end, and
// exit() waits for what is landing). The session manager's request to save before a logout is
// no end: it saves as step 3 does, and waits kSessionSaveWait at most.
#include <chrono>
#include <optional>

#include "settings/SettingsStore.h"
#include "ui/MainWindow.h"

class TProgramEnd final : public IEnd {
 public:
  // 30 s is the kernel's own time for a disk command before it takes the disk for unanswering
  // (the SCSI layer's default), ten times a slow disk's sync: only a disk that has stopped
  // answering is cut. With the cut, the end stays well inside the 90 s that a service stop or a
  // shutdown allows before it kills.
  static constexpr std::chrono::milliseconds kSaveBound{30000};
  // What the toolkit's and the libraries' ends may take once the save has landed.
  static constexpr std::chrono::milliseconds kCut{2000};
  // How long the answer to the session manager's request for a save waits for it to land; a
  // slower save goes on, and the end that follows waits for it.
  static constexpr std::chrono::milliseconds kSessionSaveWait{1000};

  explicit TProgramEnd(TSettingsStore& store);

  // Starts the watchdog, before the window shows; once in a process. False when no thread can
  // be had for it.
  bool Install();
  // From here on the session's ends reach `window`: the signals (once it has painted) and the
  // session manager's requests.
  void Serve(TfrmMain& window);
  // Runs the toolkit's loop until the end has come to its code (step 5); the window and the
  // services are torn down under the bound after it. Returns the end's code.
  int Run();
  // Step 6, after the teardown: the code to return from main. A sound server that does not
  // answer still has a thread of ours inside SDL: the libraries' exit handlers must not run
  // under it, so then the program ends here.
  static int Exit(int code);

  // IEnd: the window is asked to close.
  bool AtClose(TfrmMain& window) override;
  // A signal has come (the session's end): the end, silently.
  void AtSignal(TfrmMain& window);
  // The session manager asks for a save, as a logout begins: true when it landed in time.
  bool AtSessionSave(TfrmMain& window);

 private:
  enum class TBy { Close, Signal };
  // Steps 1 to 5; true when the end goes on, false when a refused save called off the close.
  bool End(TfrmMain& window, TBy by);

  TSettingsStore& Store_;
  int RefusedCloses_ = 0;
  // The moment the end began, and its code, once it has come to one.
  TSettingsStore::TClock::time_point Began_ = TSettingsStore::TClock::time_point::max();
  std::optional<int> Code_;
};
