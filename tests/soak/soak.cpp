// Seeded random play against the real window on the offscreen platform. Every input is drawn
// from one generator, and so are the computer's numbers, so a seed replays the whole run.
// After every input the board, the tallies, the menu's marks and the settings file are
// checked against what the input must have done.
//
//   soak [--seed N] [--events N]
#include "Soak.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "settings/SettingsFile.h"

namespace {

// Qt's own messages, counted and shown once at the end: the offscreen platform repeats its
// few complaints (no raise(), no keyboard grab) thousands of times.
std::map<std::string, long> QtMessages;
void CountMessage(QtMsgType, const QMessageLogContext&, const QString& message) { ++QtMessages[message.toStdString()]; }

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  long events = 100000;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--seed") && hasValue) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (!std::strcmp(argv[i], "--events") && hasValue) {
      events = std::strtol(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: soak [--seed N] [--events N]\n");
      return 2;
    }
  }
  std::printf("soak: seed %llu\n", static_cast<unsigned long long>(seed));
  std::fflush(stdout);

  QTemporaryDir home;
  if (!home.isValid()) {
    std::fprintf(stderr, "soak: no temporary folder\n");
    return 2;
  }
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(CountMessage);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  const QString iniPath = QFile::decodeName(QByteArray::fromStdString(SettingsFileName()));
  if (!iniPath.startsWith(home.path())) {
    std::fprintf(stderr, "soak: the settings file %s lies outside the temporary folder\n", qPrintable(iniPath));
    return 2;
  }

  const auto started = std::chrono::steady_clock::now();
  TSoak soak(seed, iniPath);
  soak.Run(events);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  soak.Report(events, seed, seconds);
  for (const auto& [message, n] : QtMessages) std::printf("qt said %ld times: %s\n", n, message.c_str());
  return soak.Violations() == 0 ? 0 : 1;
}
