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

std::string SettingsFileNameFor(const char* configHome, const char* home,
                                const std::function<std::string()>& passwordHome) {
  const auto absolute = [](const char* folder) { return folder && folder[0] == '/'; };
  std::string folder;
  if (absolute(configHome)) {
    folder = configHome;
  } else {
    folder = absolute(home) ? std::string(home) : passwordHome();
    if (folder.empty() || folder[0] != '/') return {};
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    folder += "/.config";
  }
  return folder + "/" + kSettingsFilePlace;
}

namespace {

// The home folder of the user the program runs as, from the password database.
std::string PasswordHome() {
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
    return error == 0 && found && found->pw_dir ? std::string(found->pw_dir) : std::string();
  }
}

}  // namespace

// The variables' bytes as they stand: Qt would turn them into text as UTF-8, and a byte that is
// not UTF-8 would lead it to another folder.
std::string SettingsFileName() {
  return SettingsFileNameFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"), PasswordHome);
}
