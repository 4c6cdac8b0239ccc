// Krakelino: noughts and crosses against the computer.
#include <QApplication>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/CommandLine.h"
#include "app/MakeRandom.h"
#include "app/OpenFiles.h"
#include "app/ProgramEnd.h"
#include "app/StackLimit.h"
#include "app/Threads.h"
#include "session/Display.h"
#include "session/LostDisplay.h"
#include "session/SessionBus.h"
#include "session/SessionManagerLink.h"
#include "session/SessionSignals.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsStore.h"
#include "sound/SdlSound.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"

namespace {

// How long a session manager has to greet the game (its host's name looked up too, for the
// whole list of its addresses), and then to accept the connection the toolkit will take, before
// the game starts without one.
constexpr std::chrono::milliseconds kSessionManagerWait{1000};
// How long the toolkit's registration with a manager that has accepted the connection may take
// from then on; a manager answers in milliseconds.
constexpr std::chrono::milliseconds kSessionManagerRegistration{1500};

}  // namespace

int main(int argc, char* argv[]) {
  // Before any thread starts, which takes its stack's size from the limit as it stands.
  if (const std::string small = RaiseStackLimit(); !small.empty()) {
    std::fprintf(stderr, "krakelino: %s\n", small.c_str());
    return 1;
  }
  // First of all: a session's end that comes while the game starts, before its window has
  // painted, ends it at once; a peer that has stopped answering may hold the start for good, and
  // nothing has been played that could be lost.
  TSessionSignals::Catch();
  // Before anything else opens a file or starts a thread (see each).
  RaiseOpenFileLimit();
  StartNoSessionBus();
  // A write to a peer that has gone (the session manager's libraries answer with a plain write)
  // is an error for the writer to handle, not the end of the game.
  std::signal(SIGPIPE, SIG_IGN);
  // Answered before the toolkit starts, which needs a display and aborts without one.
  const TCommandLine line = ParseCommandLine(argc, argv);
  switch (line.Action) {
    case TCommandLine::TAction::Help: std::fputs(Usage().c_str(), stdout); return 0;
    case TCommandLine::TAction::Version: std::printf("krakelino %s\n", KRK_VERSION); return 0;
    case TCommandLine::TAction::Refuse:
      std::fprintf(stderr, "krakelino: %s\n%s", line.Error.c_str(), Usage().c_str());
      return 2;
    case TCommandLine::TAction::Run: break;
  }
  if (const std::string missing = MissingDisplay(line); !missing.empty()) {
    std::fprintf(stderr, "krakelino: %s\n", missing.c_str());
    return 1;
  }
  const TDisplayCheck display = CheckDisplay({line.Platform, line.Display});
  if (!display.Reachable) {
    std::fprintf(stderr, "krakelino: cannot open %s\n", display.Tried.c_str());
    return 1;
  }

  // The toolkit would wait for good on a thread it could not start.
  if (const std::string few = TakeTheThreadsNeeded(); !few.empty()) {
    std::fprintf(stderr, "krakelino: cannot start: %s\n", few.c_str());
    return 1;
  }

  // The toolkit opens the link to the session manager as it starts and would wait for good on
  // one that does not answer.
  GoOnWithoutSessionManagerOnErrors();
  std::optional<TSessionManagerWatch> registration;
  if (const char* address = std::getenv("SESSION_MANAGER"); address && *address) {
    if (SessionManagerAnswers(address, kSessionManagerWait)) {
      // The link the toolkit will take, opened beforehand where its opening can be bounded.
      registration.emplace(address, kSessionManagerWait, kSessionManagerRegistration);
      if (!registration->Opened()) registration.reset();
    } else {
      SaySessionManagerSilent();
    }
    if (!registration) unsetenv("SESSION_MANAGER");
  }

  ReportALostDisplayOnce();
  std::optional<TToolkitStartGuard> starting(std::in_place, display.Tried);
  QApplication app(argc, argv);
  // A registration that failed has been reported in one line; Qt's own would be a second.
  if (registration && registration->Stop()) starting->Forget(QStringLiteral("Qt: Session management error:"));
  registration.reset();
  starting.reset();
  // The player's KRK.Ini, saved by a writer thread, and the program's end, whose order and bound
  // app/ProgramEnd.h holds: every way out from here on is bounded, exit() from inside the toolkit too.
  TSettingsStore settingsFile(SettingsFileName());
  TProgramEnd end(settingsFile);
  if (!end.Install()) {
    std::fprintf(stderr, "krakelino: cannot start: no thread can be had for the watchdog on the program's end\n");
    return 1;
  }
  HandleXlibsLostDisplay();
  QApplication::setApplicationName(QStringLiteral("Krakelino"));
  QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Krakelino"));

  int rc = 0;
  {
    // The real services: the boxes, the SDL sound (its device opens once the window shows) and
    // the random source that the program was linked with (MakeRandom.h: the clock-seeded one).
    // The About box is made when the About command first asks for it.
    const std::unique_ptr<IRandom> random = MakeRandom();
    TSdlSound sound;
    TfrmMain frmMain(TServices{QtDialogs(), sound, *random, settingsFile, end});
    end.Serve(frmMain);
    frmMain.show();
    rc = end.Run();
  }
  return TProgramEnd::Exit(rc);
}
