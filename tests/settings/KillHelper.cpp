// Saves KRK.Ini over and over, each time with the next set of KillLoopSettings, until it is
// killed. Writes one byte to its standard output after its first save.
//
// With --hold it saves once and stops in the middle of that save, with the new file written in
// full and named but not yet in place: it writes one byte then and waits to be killed.
//
// With --exit it hands the next set to a settings store's writer, with the program's bound on
// its end in place, and calls exit(1) at once, as Qt's X11 platform does when the connection
// breaks: the store itself is never ended.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "KillLoop.h"
#include "exit/ExitBound.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsStore.h"

int main(int argc, char** argv) {
  const char* const option = argc == 3 ? argv[2] : "";
  if (argc != 2 && std::strcmp(option, "--hold") != 0 && std::strcmp(option, "--exit") != 0) return 2;
  const std::string path = argv[1];
  TSettings loaded;
  LoadSettings(loaded, path);
  if (std::strcmp(option, "--exit") == 0) {
    auto* const store = new TSettingsStore(argv[1]);
    using namespace std::chrono_literals;
    if (!ExitBound::Install({.Save = 30s, .Cut = 2s}, store->Settled())) return 5;
    store->SaveLater(KillLoopSettings(loaded.ComputerWins + 1));
    std::exit(1);
  }
  if (std::strcmp(option, "--hold") == 0) {
    const auto hold = [] {
      if (::write(STDOUT_FILENO, "h", 1) != 1) return;
      for (;;) ::pause();
    };
    SaveSettings(KillLoopSettings(loaded.ComputerWins + 1), path, {.BeforeReplace = hold, .Replaced = nullptr});
    return 3;
  }
  for (std::int32_t n = loaded.ComputerWins + 1;; ++n) {
    if (!SaveSettings(KillLoopSettings(n), path)) return 3;
    if (n == loaded.ComputerWins + 1 && ::write(STDOUT_FILENO, "s", 1) != 1) return 4;
  }
}
