#include "session/LostDisplay.h"

#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <cstdlib>

#include "exit/ExitBound.h"
// Last: its macros (Bool, Status, None) would change the toolkit's headers.
#include <X11/Xlib.h>

namespace {

QtMessageHandler Previous = nullptr;
std::atomic<bool> Reported{false};

// "The Wayland connection broke. ...", "The Wayland connection experienced a fatal error",
// "The X11 connection broke (error 1). ..." and Xlib's, below.
bool SaysTheDisplayIsLost(const QString& message) {
  return message.startsWith(QLatin1String("The Wayland connection ")) ||
         message.startsWith(QLatin1String("The X11 connection broke"));
}

// A broken X connection takes no request of any size: the toolkit then refuses the window's
// icon with "Ignoring window icon: Size ... exceeds maximum xcb request length 0.".
bool SaysTheXConnectionIsBroken(const QString& message) {
  return message.endsWith(QLatin1String("maximum xcb request length 0."));
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (SaysTheDisplayIsLost(message)) {
    ExitBound::Begin(1);
    if (Reported.exchange(true)) return;
  } else if (SaysTheXConnectionIsBroken(message)) {
    return;
  }
  Previous(type, context, message);
}

int OnLostX(Display*) {
  const bool ending = ExitBound::Ending();
  qWarning("The X11 connection broke. Did the X11 server die?");
  if (!ending) std::exit(1);
  // exit() runs already, maybe on this very thread, in a handler that came here: the rest of
  // the end goes on without this thread, and the watchdog ends what cannot.
  for (;;) pause();
}

}  // namespace

void ReportALostDisplayOnce() {
  if (!Previous) Previous = qInstallMessageHandler(Handle);
}

void HandleXlibsLostDisplay() { XSetIOErrorHandler(OnLostX); }
