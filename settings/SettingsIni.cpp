#include "settings/SettingsIni.h"

#include "settings/Profile.h"
#include "text/Cp1252.h"
#include "text/StringTable.h"

namespace {

constexpr std::string_view kConfig = "Config";
constexpr std::string_view kStand = "Stand";

// The name as it goes into its line.
std::string_view OneLine(std::string_view name) {
  return name.substr(0, name.find_first_of(std::string_view("\r\n\0", 3)));
}

}  // namespace

TSettings ReadSettings(std::string_view fileBytes) {
  const TProfile ini(fileBytes);
  TSettings s;
  s.ComputerStarts = ini.ReadFlag(kConfig, "Start", false);
  s.StrongMode = ini.ReadFlag(kConfig, "Modus", true);
  s.Language = static_cast<std::uint8_t>(static_cast<std::uint32_t>(ini.ReadNumber(kConfig, "Sprache", 0)));
  const std::optional<std::string_view> name = ini.Find(kStand, "Spieler_Name");
  s.PlayerName = name ? Cp1252ToUtf8(ini.ReadText(kStand, "Spieler_Name", {})) : LoadText(18);
  s.ComputerWins = ini.ReadNumber(kStand, "Siege_KRK", 0);
  s.PlayerWins = ini.ReadNumber(kStand, "Siege_Spieler", 0);
  s.Draws = ini.ReadNumber(kStand, "Unentschieden", 0);
  return s;
}

std::string WriteSettings(std::string_view oldBytes, const TSettings& settings) {
  TProfile ini(oldBytes);
  ini.WriteFlag(kConfig, "Start", settings.ComputerStarts);
  ini.WriteFlag(kConfig, "Modus", settings.StrongMode);
  ini.WriteNumber(kConfig, "Sprache", settings.Language);
  ini.WriteText(kStand, "Spieler_Name", Utf8ToCp1252(OneLine(settings.PlayerName)));
  ini.WriteNumber(kStand, "Siege_KRK", settings.ComputerWins);
  ini.WriteNumber(kStand, "Siege_Spieler", settings.PlayerWins);
  ini.WriteNumber(kStand, "Unentschieden", settings.Draws);
  return ini.TakeBytes();
}

bool CanStoreName(std::string_view name) { return Cp1252CanHoldText(OneLine(name)); }
