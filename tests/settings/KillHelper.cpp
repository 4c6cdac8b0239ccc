// Saves KRK.Ini over and over, each time with the next set of KillLoopSettings, until it is
// killed. Writes one byte to its standard output after its first save.
//
// With --hold it saves once and stops in the middle of that save, with the new file written in
// full and named but not yet in place: it writes one byte then and waits to be killed.
#include <unistd.h>

#include <QString>
#include <cstring>

#include "KillLoop.h"
#include "settings/SettingsFile.h"

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 3 && std::strcmp(argv[2], "--hold") == 0)) return 2;
  const QString path = QString::fromLocal8Bit(argv[1]);
  TSettings loaded;
  LoadSettings(loaded, path);
  if (argc == 3) {
    SaveSettings(KillLoopSettings(loaded.ComputerWins + 1), path, [] {
      if (::write(STDOUT_FILENO, "h", 1) != 1) return;
      for (;;) ::pause();
    });
    return 3;
  }
  for (std::int32_t n = loaded.ComputerWins + 1;; ++n) {
    if (!SaveSettings(KillLoopSettings(n), path)) return 3;
    if (n == loaded.ComputerWins + 1 && ::write(STDOUT_FILENO, "s", 1) != 1) return 4;
  }
}
