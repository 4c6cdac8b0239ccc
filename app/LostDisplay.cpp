#include "app/LostDisplay.h"

#include <QString>
#include <QtGlobal>
#include <atomic>

namespace {

QtMessageHandler Previous = nullptr;
std::atomic<bool> Reported{false};

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  // "The Wayland connection broke. ..." or "The Wayland connection experienced a fatal error".
  if (message.startsWith(QLatin1String("The Wayland connection ")) && Reported.exchange(true)) return;
  Previous(type, context, message);
}

}  // namespace

void ReportALostDisplayOnce() {
  if (!Previous) Previous = qInstallMessageHandler(Handle);
}
