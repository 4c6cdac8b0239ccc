#pragma once
// KRK.Ini on disk: where it lies, loading it and saving over it.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "engine/Settings.h"
#include "settings/SafeReplace.h"

// Where KRK.Ini lies in the user's configuration folder.
inline constexpr char kSettingsFilePlace[] = "krakelino/KRK.Ini";
// The parts of that place, the game's own from the configuration folder down (its slashes and
// one): a link among them is gone through only by the rule for links of settings/SafeReplace.h;
// the folders above are the user's choice. Counted by index: the sanitizers' checks of a pointer
// into the array would make it no constant.
inline constexpr std::size_t kSettingsFileParts = [] {
  std::size_t parts = 1;
  for (std::size_t i = 0; i + 1 < sizeof kSettingsFilePlace; ++i) parts += kSettingsFilePlace[i] == '/';
  return parts;
}();
static_assert(kSettingsFileParts == 2, "one folder of the game's own above the file");

// $XDG_CONFIG_HOME/krakelino/KRK.Ini, or $HOME/.config/krakelino/KRK.Ini when XDG_CONFIG_HOME
// is unset, empty or relative (the XDG base-directory rules ignore a relative one), with the
// home folder from the password database when HOME is unset, empty or relative: the same for
// every run, wherever it is started. Empty when no absolute folder can be found; then nothing
// is read and every save is refused. The path is the variables' bytes as they stand, so a
// folder whose name is not UTF-8 is the folder that is read and written.
std::string SettingsFileName();

// The end of the one line that tells of a save refused at the end of a run: " to " and
// `fileName`, or, where SettingsFileName() found none, ": " and why, from the environment and
// the password database as they stand.
std::string SettingsFileTold(const std::string& fileName);

// Why no file name comes of these values (those of SettingsFileNameFor; `passwordHome` is the
// password database's home folder, nothing when the user has no entry there, and `uid` the
// user's number): "no home folder is known (...)", with what each of them lacks; empty when
// they give a name.
std::string WhyNoSettingsFileNameFor(const char* configHome, const char* home,
                                     const std::optional<std::string>& passwordHome, unsigned long uid);

// The same rule on given values: `configHome` and `home` as the environment holds them (null
// when unset); `passwordHome` gives the password database's home folder and is asked only when
// it is needed.
std::string SettingsFileNameFor(const char* configHome, const char* home,
                                const std::function<std::string()>& passwordHome);

// Fills all seven fields from the file named `fileName` (its bytes); whatever cannot be read
// (no file, no such key, a value that is no number, a file that cannot be opened or is larger
// than kMaxSettingsFileBytes) takes its default. Reports nothing, writes nothing, never throws.
// True when the file holds them as a save would write them: a save of them would change nothing.
bool LoadSettings(TSettings& settings, const std::string& fileName);

// Writes all seven fields in one safe replace of the file (settings/SafeReplace.h), which is
// read from disk right before, so that every line another program wrote meanwhile stays.
// Returns false, leaving the file on disk as it was, when the save is refused: the replace is
// refused (kMaxSettingsFileBytes is its limit both ways), or the name holds a character the
// file cannot hold. `hooks` are called at the replace's moments. Never throws.
bool SaveSettings(const TSettings& settings, const std::string& fileName, const TReplaceHooks& hooks = {});

// Removes what saves of the file named `fileName` left when they were cut short (see
// RemoveStaleNewFiles in settings/SafeReplace.h), its links followed as a save follows them.
void RemoveStaleNewSettingsFiles(const std::string& fileName);
