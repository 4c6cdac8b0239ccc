#pragma once
// KRK.Ini on disk: where it lies, loading it and saving over it.
#include <QString>
#include <functional>
#include <string>

#include "engine/Settings.h"

// $XDG_CONFIG_HOME/krakelino/KRK.Ini, or $HOME/.config/krakelino/KRK.Ini when XDG_CONFIG_HOME
// is unset, empty or relative (the XDG base-directory rules ignore a relative one), with the
// home folder from the password database when HOME is unset, empty or relative: the same for
// every run, wherever it is started. Empty when no absolute folder can be found; then nothing
// is read and every save is refused. The path is the variables' bytes as they stand, so a
// folder whose name is not UTF-8 is the folder that is read and written.
std::string SettingsFileName();

// The same rule on given values: `configHome` and `home` as the environment holds them (null
// when unset); `passwordHome` gives the password database's home folder and is asked only when
// it is needed.
std::string SettingsFileNameFor(const char* configHome, const char* home,
                                const std::function<std::string()>& passwordHome);

// The same path as text, for messages and tests. A name that is not UTF-8 shows replacement
// characters here; the load and save without a path use SettingsFileName() itself.
QString SettingsFilePath();

// Fills all seven fields from the file; whatever cannot be read (no file, no such key, a value
// that is no number, a file that cannot be opened or is larger than kMaxSettingsFileBytes)
// takes its default. Reports nothing, writes nothing, never throws.
void LoadSettings(TSettings& settings);
void LoadSettings(TSettings& settings, const QString& path);
// The same on a path given as its bytes.
void LoadSettingsFile(TSettings& settings, const std::string& fileName);

// Writes all seven fields in one atomic replace of the file, which is read from disk right
// before, so that every line another program wrote meanwhile stays. The folder is made when
// missing. Returns false, leaving the file on disk as it was, when the save is refused: the
// folder cannot be made, the existing file cannot be read or is larger than
// kMaxSettingsFileBytes, the new one would be larger than that (what a save writes, a load must
// read), cannot be written in full and synced to disk (a full disk included) or put in place,
// or the name holds a character the file cannot hold. Never throws.
// The new file keeps the old one's permissions and, when the program runs as root, its owner
// and group. A new file that a killed save left beside the file (KRK.Ini.XXXXXX) is removed by
// the next save; one that a save still going on holds, in this run or another, stays. Once the new file is in place, only an error of the disk in syncing the folder
// still makes the save count as refused.
bool SaveSettings(const TSettings& settings);
bool SaveSettings(const TSettings& settings, const QString& path);
bool SaveSettingsFile(const TSettings& settings, const std::string& fileName);
// The same, calling `replaced` once the new file has taken the old one's place, before the
// folder is synced: from then on the save survives the program's end by kill -9 (the folder's
// sync makes it survive the machine's end too). `replaced` is not to throw.
bool SaveSettingsFile(const TSettings& settings, const std::string& fileName, const std::function<void()>& replaced);

// The same, calling `beforeReplace` once the new file is written in full and before it takes
// the old one's place: tests use it to change the disk at the worst moment.
bool SaveSettings(const TSettings& settings, const QString& path, const std::function<void()>& beforeReplace);

// kSaveRefusedMessage as a QString, for the message box.
QString SaveRefusedMessage();
