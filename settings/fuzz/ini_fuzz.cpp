// Reads arbitrary bytes as KRK.Ini, saves over them and reads the result again: the second
// read must give what the save wrote, a save of unchanged values must change no byte, and a
// save of other values must read back as those values.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/SettingsIni.h"

namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "ini_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);

  const TSettings loaded = ReadSettings(file);
  Check(CanStoreName(loaded.PlayerName), "a loaded name cannot be stored");
  const std::string saved = WriteSettings(file, loaded);
  Check(ReadSettings(saved) == loaded, "the second load differs from what the save wrote");
  Check(WriteSettings(saved, loaded) == saved, "saving the same values again changed the file");

  TSettings changed = loaded;
  changed.ComputerStarts = !changed.ComputerStarts;
  changed.StrongMode = !changed.StrongMode;
  changed.Language = static_cast<std::uint8_t>(changed.Language + 1);
  changed.PlayerName = changed.PlayerName.empty() ? "J\xC3\xB6rg \xE2\x82\xAC" : std::string();
  changed.ComputerWins = static_cast<std::int32_t>(static_cast<std::uint32_t>(changed.ComputerWins) + 1);
  changed.PlayerWins = ~changed.PlayerWins;
  changed.Draws = changed.Draws == 0 ? -2147483647 - 1 : 0;
  Check(ReadSettings(WriteSettings(saved, changed)) == changed, "changed values did not read back");
  return 0;
}
