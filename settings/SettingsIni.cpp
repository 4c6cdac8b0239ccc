#include "settings/SettingsIni.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "settings/Profile.h"
#include "text/Cp1252.h"
#include "text/StringTable.h"
#include "text/Utf8.h"

namespace {

constexpr std::string_view kConfig = "Config";
constexpr std::string_view kStand = "Stand";

// The name as it goes into its line.
std::string_view OneLine(std::string_view name) {
  return name.substr(0, name.find_first_of(std::string_view("\r\n\0", 3)));
}

// ---- Files saved as UTF-16 ---------------------------------------------------------------------
//
// A KRK.Ini that starts with a UTF-16 byte-order mark (FF FE little endian, FE FF big endian),
// as a text editor's "Unicode" save makes it, is read and written as UTF-16 and keeps its mark.
// Its text is turned into UTF-8 for the profile rules, which look only at ASCII, and back into
// UTF-16 in the same byte order: every unit comes out as it came in, an unpaired surrogate
// (held as its own three-byte sequence) and an odd last byte included. The name still holds
// only what Windows-1252 holds, as in any KRK.Ini.

struct TUtf16Text {
  bool BigEndian = false;
  std::string Utf8;  // the text after the mark
  std::string Tail;  // an odd last byte, kept as it stands
};

std::optional<bool> Utf16BigEndian(std::string_view bytes) {
  if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') return false;
  if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') return true;
  return std::nullopt;
}

TUtf16Text FromUtf16(std::string_view bytes, bool bigEndian) {
  TUtf16Text text;
  text.BigEndian = bigEndian;
  bytes.remove_prefix(2);
  if (bytes.size() % 2 != 0) {
    text.Tail = std::string(bytes.substr(bytes.size() - 1));
    bytes.remove_suffix(1);
  }
  const auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return bigEndian ? (char32_t{a} << 8 | b) : (char32_t{b} << 8 | a);
  };
  const std::size_t units = bytes.size() / 2;
  text.Utf8.reserve(units);
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(++i) - 0xDC00);
    AppendUtf8(text.Utf8, c);
  }
  return text;
}

std::string ToUtf16(const TUtf16Text& text) {
  std::string out = text.BigEndian ? "\xFE\xFF" : "\xFF\xFE";
  out.reserve(2 + 2 * text.Utf8.size() + text.Tail.size());
  const auto put = [&](char32_t unit) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    out += text.BigEndian ? high : low;
    out += text.BigEndian ? low : high;
  };
  const std::string& s = text.Utf8;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t at = i;
    const std::optional<char32_t> c = NextUtf8(s, i, true);
    if (!c) {
      // A stray byte, which the text made here never holds, as the unit of its value.
      put(static_cast<unsigned char>(s[at]));
      continue;
    }
    if (*c >= 0x10000) {
      put(0xD800 + ((*c - 0x10000) >> 10));
      put(0xDC00 + ((*c - 0x10000) & 0x3FF));
    } else {
      put(*c);
    }
  }
  return out + text.Tail;
}

// A name read from Unicode text, as Settings holds names: up to its first NUL, each character
// Windows-1252 lacks as '?', at most 1023 characters, without blanks at the end of the cut.
std::string NameFromUnicode(std::string_view utf8) {
  std::string name = Utf8ToCp1252(utf8.substr(0, utf8.find('\0'))).substr(0, TProfile::kMaxTextChars);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  return Cp1252ToUtf8(name);
}

// The seven keys, in the order they are read and written. A field's type is its key's kind:
// a flag, a number, the language's offset (stored as a number), or the player's name.
using TFlag = bool TSettings::*;
using TNumber = std::int32_t TSettings::*;
using TOffset = std::uint8_t TSettings::*;
using TName = std::string TSettings::*;

struct TKey {
  std::string_view Section;
  std::string_view Key;
  std::variant<TFlag, TNumber, TOffset, TName> Field;
  std::int32_t Default;  // what a flag or number takes when missing; the name's is "Rudi Ratlos"
};

const TKey kKeys[] = {
    {kConfig, "Start", &TSettings::ComputerStarts, 0},         // 1: the computer opens every game
    {kConfig, "Modus", &TSettings::StrongMode, 1},             // 1: "Ugu Ugu"
    {kConfig, "Sprache", &TSettings::Language, kGermanTexts},  // 0 German, 30 English
    {kStand, "Spieler_Name", &TSettings::PlayerName, 0},
    {kStand, "Siege_KRK", &TSettings::ComputerWins, 0},
    {kStand, "Siege_Spieler", &TSettings::PlayerWins, 0},
    {kStand, "Unentschieden", &TSettings::Draws, 0},
};

TSettings ReadFrom(const TProfile& ini, bool unicode) {
  TSettings s;
  for (const TKey& k : kKeys) {
    if (const TFlag* flag = std::get_if<TFlag>(&k.Field)) {
      s.*(*flag) = ini.ReadFlag(k.Section, k.Key, k.Default != 0);
    } else if (const TNumber* number = std::get_if<TNumber>(&k.Field)) {
      s.*(*number) = ini.ReadNumber(k.Section, k.Key, k.Default);
    } else if (const TOffset* offset = std::get_if<TOffset>(&k.Field)) {
      // Only the lowest byte counts, as in an 8-bit offset.
      s.*(*offset) = static_cast<std::uint8_t>(static_cast<std::uint32_t>(ini.ReadNumber(k.Section, k.Key, k.Default)));
    } else {
      const TName name = std::get<TName>(k.Field);
      const std::optional<std::string_view> stored = ini.Find(k.Section, k.Key);
      if (!stored) s.*name = LoadText(TextNumber(kGermanTexts, TTextSlot::DefaultName));  // German in either language
      else if (unicode) s.*name = NameFromUnicode(*stored);
      else s.*name = Cp1252ToUtf8(ini.ReadText(k.Section, k.Key, {}));
    }
  }
  return s;
}

void WriteInto(TProfile& ini, const TSettings& settings, bool unicode) {
  for (const TKey& k : kKeys) {
    if (const TFlag* flag = std::get_if<TFlag>(&k.Field)) {
      ini.WriteFlag(k.Section, k.Key, settings.*(*flag));
    } else if (const TNumber* number = std::get_if<TNumber>(&k.Field)) {
      ini.WriteNumber(k.Section, k.Key, settings.*(*number));
    } else if (const TOffset* offset = std::get_if<TOffset>(&k.Field)) {
      ini.WriteNumber(k.Section, k.Key, settings.*(*offset));
    } else {
      const std::string bytes = Utf8ToCp1252(OneLine(settings.*std::get<TName>(k.Field)));
      ini.WriteText(k.Section, k.Key, unicode ? Cp1252ToUtf8(bytes) : bytes);
    }
  }
}

}  // namespace

TSettings ReadSettings(std::string_view fileBytes) {
  if (const std::optional<bool> bigEndian = Utf16BigEndian(fileBytes))
    return ReadFrom(TProfile(FromUtf16(fileBytes, *bigEndian).Utf8), true);
  return ReadFrom(TProfile(fileBytes), false);
}

std::string WriteSettings(std::string_view oldBytes, const TSettings& settings) {
  if (const std::optional<bool> bigEndian = Utf16BigEndian(oldBytes)) {
    TUtf16Text text = FromUtf16(oldBytes, *bigEndian);
    TProfile ini(text.Utf8);
    WriteInto(ini, settings, true);
    text.Utf8 = ini.TakeBytes();
    return ToUtf16(text);
  }
  TProfile ini(oldBytes);
  WriteInto(ini, settings, false);
  return ini.TakeBytes();
}

bool CanStoreName(std::string_view name) { return Cp1252CanHoldText(OneLine(name)); }
