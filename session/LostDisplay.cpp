#include "session/LostDisplay.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "exit/ExitBound.h"
// Last: its macros (Bool, Status, None) would change the toolkit's headers.
#include <X11/Xlib.h>

namespace {

QtMessageHandler Previous = nullptr;

// The report of the loss: none yet, being written by one thread, or written.
enum TReport : int { kNone, kWriting, kWritten };
std::atomic<int> Report{kNone};
thread_local bool WritingHere = false;
// How long a second report waits for the first to be written: it comes from a thread whose
// caller ends the process next, which would cut the first one's line short.
constexpr std::chrono::milliseconds kReportWait{1000};

// The toolkit's connection to the X server, once it has started, until it ends (its first
// step is to run the post routines, before the connection goes).
std::atomic<xcb_connection_t*> XConnection{nullptr};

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

// Whether the X connection has broken, though the toolkit may not have noticed yet: what it
// says meanwhile of the requests that failed (a box's backing store whose shared memory could
// not be had, "xcb_shm_create_segment() failed ...") is the loss itself, which its report says.
bool TheXConnectionHasBroken() {
  xcb_connection_t* connection = XConnection.load();
  return connection && xcb_connection_has_error(connection) != 0;
}

void WaitForTheReport() {
  const auto end = std::chrono::steady_clock::now() + kReportWait;
  while (Report.load() != kWritten && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (SaysTheDisplayIsLost(message)) {
    ExitBound::Begin(1);
    int none = kNone;
    if (!Report.compare_exchange_strong(none, kWriting)) {
      // Reported already, or being reported on another thread.
      if (!WritingHere) WaitForTheReport();
      return;
    }
    WritingHere = true;
    Previous(type, context, message);
    std::fflush(stderr);
    WritingHere = false;
    Report.store(kWritten);
    return;
  }
  if (SaysTheXConnectionIsBroken(message) || TheXConnectionHasBroken()) return;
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

void HandleXlibsLostDisplay() {
  XSetIOErrorHandler(OnLostX);
  if (const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr) {
    XConnection.store(x11->connection());
    qAddPostRoutine([] { XConnection.store(nullptr); });
  }
}
