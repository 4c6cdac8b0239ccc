// Saves KRK.Ini over and over, each time with the next set of KillLoopSettings, until it is
// killed. Writes one byte to its standard output after its first save.
#include <unistd.h>

#include <QString>

#include "KillLoop.h"
#include "settings/SettingsFile.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const QString path = QString::fromLocal8Bit(argv[1]);
  TSettings loaded;
  LoadSettings(loaded, path);
  for (std::int32_t n = loaded.ComputerWins + 1;; ++n) {
    if (!SaveSettings(KillLoopSettings(n), path)) return 3;
    if (n == loaded.ComputerWins + 1 && ::write(STDOUT_FILENO, "s", 1) != 1) return 4;
  }
}
