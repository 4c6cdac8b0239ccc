#include "settings/SettingsFile.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/SafeReplace.h"
#include "settings/SettingsIni.h"

bool LoadSettings(TSettings& settings, const std::string& fileName) {
  try {
    const std::optional<std::string> bytes = ReadWholeFile(fileName, kMaxSettingsFileBytes);
    settings = ReadSettings(bytes ? std::string_view(*bytes) : std::string_view());
    return bytes && !bytes->empty() && WriteSettings(*bytes, settings) == *bytes;
  } catch (...) {
    // Out of memory over a giant file: the defaults, as for any file that cannot be read.
    try {
      settings = ReadSettings({});
    } catch (...) {
      settings = TSettings();
    }
    return false;
  }
}

bool SaveSettings(const TSettings& settings, const std::string& fileName, const TReplaceHooks& hooks) {
  try {
    if (!CanStoreName(settings.PlayerName)) return false;
    return ReplaceFile(
        fileName, [&settings](std::string_view old) { return std::optional(WriteSettings(old, settings)); },
        TReplaceOptions{kMaxSettingsFileBytes, hooks, kSettingsFileParts});
  } catch (...) {
    return false;
  }
}

void RemoveStaleNewSettingsFiles(const std::string& fileName) { RemoveStaleNewFiles(fileName, kSettingsFileParts); }

namespace {

bool Absolute(const char* folder) { return folder && folder[0] == '/'; }

// What a variable of the environment lacks for a folder: "unset", "empty" or "not absolute".
const char* Lack(const char* value) {
  if (!value) return "unset";
  return value[0] ? "not absolute" : "empty";
}

}  // namespace

std::string SettingsFileNameFor(const char* configHome, const char* home,
                                const std::function<std::string()>& passwordHome) {
  std::string folder;
  if (Absolute(configHome)) {
    folder = configHome;
  } else {
    folder = Absolute(home) ? std::string(home) : passwordHome();
    if (folder.empty() || folder[0] != '/') return {};
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    folder += "/.config";
  }
  return folder + "/" + kSettingsFilePlace;
}

std::string WhyNoSettingsFileNameFor(const char* configHome, const char* home,
                                     const std::optional<std::string>& passwordHome, unsigned long uid) {
  if (Absolute(configHome) || Absolute(home) || (passwordHome && passwordHome->starts_with('/'))) return {};
  const std::string config = Lack(configHome), given = Lack(home);
  std::string why = "no home folder is known (";
  if (config == given) why += "XDG_CONFIG_HOME and HOME are " + config + " and ";
  else why += "XDG_CONFIG_HOME is " + config + ", HOME is " + given + ", and ";
  if (!passwordHome) why += "the user (uid " + std::to_string(uid) + ") has no entry in the password database";
  else
    why += "the password database gives the user (uid " + std::to_string(uid) + ") " +
           (passwordHome->empty() ? "no home folder" : "a home folder that is not absolute");
  return why + ")";
}

namespace {

// The password database's entry of the user the program runs as: its home folder, nothing when
// there is no entry.
std::optional<std::string> PasswordEntryHome() {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 4096);
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || !found) return std::nullopt;
    return std::string(found->pw_dir ? found->pw_dir : "");
  }
}

// The home folder of the user the program runs as, from the password database.
std::string PasswordHome() { return PasswordEntryHome().value_or(std::string()); }

}  // namespace

// The variables' bytes as they stand: Qt would turn them into text as UTF-8, and a byte that is
// not UTF-8 would lead it to another folder.
std::string SettingsFileName() {
  return SettingsFileNameFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), PasswordHome);
}

std::string SettingsFileTold(const std::string& fileName) {
  if (!fileName.empty()) return " to " + fileName;
  const std::string why =
      WhyNoSettingsFileNameFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), PasswordEntryHome(), ::getuid());
  return ": " + (why.empty() ? std::string("no file name") : why);
}
