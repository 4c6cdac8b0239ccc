#include "app/ProgramEnd.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "exit/ExitBound.h"
#include "session/SessionSignals.h"
#include "settings/SettingsFile.h"
#include "sound/SdlSound.h"

using TLanding = TSettingsStore::TLanding;

TProgramEnd::TProgramEnd(TSettingsStore& store) : Store_(store) {}

bool TProgramEnd::Install() { return ExitBound::Install({kSaveBound, kCut}, Store_.Settled()); }

void TProgramEnd::Serve(TfrmMain& window) {
  // A session that ends by signal (no session manager to ask, as on Wayland or from a terminal)
  // ends as a logout does, once the window has painted.
  TSessionSignals::Install([this, &window](int) { AtSignal(window); }, &window);
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QObject::connect(app, &QGuiApplication::commitDataRequest, &window, [this, &window] { AtSessionSave(window); });
}

bool TProgramEnd::AtClose(TfrmMain& window) { return Code_.has_value() || End(window, TBy::Close); }

void TProgramEnd::AtSignal(TfrmMain& window) {
  if (!Code_) End(window, TBy::Signal);
}

bool TProgramEnd::AtSessionSave(TfrmMain& window) {
  const TSettingsStore::TTicket ticket = Store_.SaveAtEnd(window.Settings);
  return Store_.Wait(ticket, TSettingsStore::TClock::now() + kSessionSaveWait) == TLanding::Landed;
}

bool TProgramEnd::End(TfrmMain& window, TBy by) {
  // 1. The end begins: its bound counts from now, or from the signal whose handler began it.
  // A close's beginning is only noted, so that a signal from here on begins the end from it.
  Began_ = ExitBound::Note();
  // 2. Every window goes at once.
  window.HideNow();
  // 3. The final save: written when the file lacks the settings, joined when they are landing.
  const TSettingsStore::TTicket ticket = Store_.SaveAtEnd(window.Settings);
  // 4. The wait for it, up to the bound.
  const TLanding landing = Store_.Wait(ticket, Began_ + kSaveBound);
  const bool noSignal = ExitBound::Forget();
  int code = 0;
  if (landing == TLanding::Refused && by == TBy::Close && noSignal) {
    // The close is called off: the player sees why, may mend the cause and close again; the
    // second refusal ends all the same, once reported, with a bound of its own from then on.
    window.ReportRefusedSave();
    if (Code_) return true;  // a signal came while the report showed, and has ended it
    if (++RefusedCloses_ < 2) return false;
    Began_ = TSettingsStore::TClock::time_point::max();
  } else if (landing != TLanding::Landed) {
    // Refused with a signal's end under way, or the disk gave no answer within the bound.
    std::fprintf(stderr, "krakelino: the settings could not be saved%s\n", SettingsFileTold(Store_.FileName()).c_str());
    code = 1;
  }
  // 5. Every loop of the toolkit ends, a box's as well as the program's own: Run() goes on.
  Code_ = code;
  QCoreApplication::exit(code);
  return true;
}

int TProgramEnd::Run() {
  const int loop = QApplication::exec();
  // The end's code, not the loop's: a quit that the closed window brings may follow the end's.
  const int code = Code_.value_or(loop);
  // 5. From here on the teardown goes under the watchdog, its bound counted from the end's
  // beginning.
  ExitBound::Begin(code, Began_);
  return code;
}

int TProgramEnd::Exit(int code) {
  // 6. The code; exit()'s handlers run under the watchdog too.
  if (TSdlSound::AnyLeftOpen()) {
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}
