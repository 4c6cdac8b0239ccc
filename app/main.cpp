// Krakelino: noughts and crosses against the computer.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/CommandLine.h"
#include "engine/Random.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/SessionSignals.h"
#include "ui/SdlSound.h"

int main(int argc, char* argv[]) {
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

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Krakelino"));
  QGuiApplication::setDesktopFileName(QStringLiteral("org.example.Krakelino"));

  int rc = 0;
  {
    // The real services: the boxes, the SDL sound (its device opens once the window shows) and
    // the clock-seeded random source. The About box is made when the About command first asks
    // for it.
    TClockRandom random;
    TSdlSound sound;
    TfrmMain frmMain(TServices{QtDialogs(), sound, random});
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
