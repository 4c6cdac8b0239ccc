// Krakelino: noughts and crosses against the computer.
#include <QApplication>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "app/CommandLine.h"
#include "app/Display.h"
#include "app/LostDisplay.h"
#include "engine/Random.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsStore.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/SessionManagerLink.h"
#include "ui/SessionSignals.h"
#include "ui/SdlSound.h"
#ifdef KRK_FIRST_CHOICE_COMPUTER
#include "support/FirstChoiceRandom.h"
#endif

namespace {

// How long a session manager has to greet the game before it starts without one.
constexpr std::chrono::milliseconds kSessionManagerWait{1000};

}  // namespace

int main(int argc, char* argv[]) {
  // First of all: a session's end that comes while the game starts waits for the window, which
  // then ends as at any other time.
  TSessionSignals::Catch();
  // A write to a peer that has gone (the session manager's libraries answer with a plain write)
  // is an error for the writer to handle, not the end of the game.
  std::signal(SIGPIPE, SIG_IGN);
  // Answered before the toolkit starts, which needs a display and aborts without one.
  const TCommandLine line = ParseCommandLine(argc, argv);
  switch (line.Action) {
    case TCommandLine::TAction::Help:
      std::fputs(Usage().c_str(), stdout);
      return 0;
    case TCommandLine::TAction::Version:
      std::printf("krakelino %s\n", KRK_VERSION);
      return 0;
    case TCommandLine::TAction::Refuse:
      std::fprintf(stderr, "krakelino: %s\n%s", line.Error.c_str(), Usage().c_str());
      return 2;
    case TCommandLine::TAction::Run: break;
  }
  if (const std::string missing = MissingDisplay(line); !missing.empty()) {
    std::fprintf(stderr, "krakelino: %s\n", missing.c_str());
    return 1;
  }
  const TDisplayCheck display = CheckDisplay(line);
  if (!display.Reachable) {
    std::fprintf(stderr, "krakelino: cannot open %s\n", display.Tried.c_str());
    return 1;
  }

  // The toolkit opens the link to the session manager as it starts and would wait for good on
  // one that does not answer.
  GoOnWithoutSessionManagerOnErrors();
  if (const char* manager = std::getenv("SESSION_MANAGER");
      manager && *manager && !SessionManagerAnswers(manager, kSessionManagerWait)) {
    std::fprintf(stderr, "krakelino: the session manager does not answer; going on without session management\n");
    unsetenv("SESSION_MANAGER");
  }

  ReportALostDisplayOnce();
  std::optional<TToolkitStartGuard> starting(std::in_place, display.Tried);
  QApplication app(argc, argv);
  starting.reset();
  QApplication::setApplicationName(QStringLiteral("Krakelino"));
  QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Krakelino"));

  int rc = 0;
  {
    // The real services: the boxes, the SDL sound (its device opens once the window shows), the
    // clock-seeded random source and the player's KRK.Ini, saved during play by a writer thread
    // that the end of the program waits for. The About box is made when the About command
    // first asks for it.
#ifdef KRK_FIRST_CHOICE_COMPUTER
    TFirstChoiceRandom random;
#else
    TClockRandom random;
#endif
    TSdlSound sound;
    TSettingsStore settingsFile(SettingsFileName());
    TfrmMain frmMain(TServices{QtDialogs(), sound, random, settingsFile});
    // A session that ends by signal (no session manager to ask, as on Wayland or from a
    // terminal) saves the run as a logout does.
    TSessionSignals::Install([&frmMain](int) { frmMain.EndSessionBySignal(); }, &frmMain);
    frmMain.show();
    rc = QApplication::exec();
  }
  // The settings are saved. A sound server that does not answer still has a thread of ours
  // inside SDL: the libraries' exit code must not run under it, and nothing is left to wait for.
  if (TSdlSound::AnyLeftOpen()) {
    std::fflush(nullptr);
    std::_Exit(rc);
  }
  return rc;
}
