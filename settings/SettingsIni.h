#pragma once
// The seven settings in the bytes of KRK.Ini, without touching any disk.
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/Settings.h"

// What the player is told when a save is refused. The window shows it as it stands.
inline constexpr std::string_view kSaveRefusedMessage = "nach KRK.Ini kann nicht geschrieben werden.";

// The largest KRK.Ini the program reads: far above any the program writes. A larger file is
// neither read nor written; its values take their defaults and a save over it is refused.
inline constexpr std::size_t kMaxSettingsFileBytes = std::size_t{16} * 1024 * 1024;

// A file that starts with a UTF-16 byte-order mark (little or big endian) is read as UTF-16 and
// written back in the same form, with its mark; any other file is 8-bit text in Windows-1252.
// Either way a name holds only characters Windows-1252 holds: one the file holds beyond them
// reads as '?'.

// The settings stored in the file's bytes; whatever is missing or unreadable takes its default
// (the player starts, strong mode, German, "Rudi Ratlos", no wins, no draws).
TSettings ReadSettings(std::string_view fileBytes);

// The file's bytes with the seven settings set and every other byte kept. `oldBytes` is the
// file as it is now (empty for a file that does not exist yet). The name goes into its line
// up to its first CR, LF or NUL; a character Windows-1252 cannot hold is written as '?', so a
// caller that must not change the name asks CanStoreName first.
std::string WriteSettings(std::string_view oldBytes, const TSettings& settings);

// Whether the part of `name` that goes into the file (all before its first CR, LF or NUL) is
// valid UTF-8 of characters Windows-1252 holds, so it is written without a '?'.
bool CanStoreName(std::string_view name);
