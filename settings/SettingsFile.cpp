#include "settings/SettingsFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <optional>
#include <string>

#include "settings/SettingsIni.h"

namespace {

// The file's bytes: empty when there is no file, nothing when there is one that cannot be read
// (a folder, a device, a pipe, no permission; a dangling link counts as no file). Only a regular file is opened, so a pipe in its
// place never blocks.
std::optional<std::string> ReadFileBytes(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return std::string();
  if (!info.isFile()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Makes the rename that put the new file in place durable.
bool SyncFolder(const QString& folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL;  // EINVAL: the folder cannot be synced at all
  ::close(fd);
  return synced;
}

}  // namespace

QString SettingsFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/krakelino/KRK.Ini";
}

void LoadSettings(TSettings& settings) { LoadSettings(settings, SettingsFilePath()); }

void LoadSettings(TSettings& settings, const QString& path) {
  try {
    settings = ReadSettings(ReadFileBytes(path).value_or(std::string()));
  } catch (...) {
    // Out of memory over a giant file: the defaults, as for any file that cannot be read.
    try {
      settings = ReadSettings({});
    } catch (...) {
      settings = TSettings();
    }
  }
}

bool SaveSettings(const TSettings& settings) { return SaveSettings(settings, SettingsFilePath()); }

bool SaveSettings(const TSettings& settings, const QString& path) { return SaveSettings(settings, path, {}); }

bool SaveSettings(const TSettings& settings, const QString& path, const std::function<void()>& beforeReplace) {
  try {
    if (!CanStoreName(settings.PlayerName)) return false;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return false;
    const std::optional<std::string> old = ReadFileBytes(path);
    if (!old) return false;
    const std::string bytes = WriteSettings(*old, settings);

    QSaveFile file(path);
    file.setDirectWriteFallback(false);  // never write over the old file in place
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
      file.cancelWriting();
      return false;
    }
    if (beforeReplace) beforeReplace();
    if (!file.commit()) return false;  // flushes and syncs the new file, then renames it
    return SyncFolder(QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath());
  } catch (...) {
    return false;
  }
}

QString SaveRefusedMessage() {
  return QString::fromUtf8(kSaveRefusedMessage.data(), static_cast<qsizetype>(kSaveRefusedMessage.size()));
}
