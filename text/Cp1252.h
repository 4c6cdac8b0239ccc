#pragma once
// Windows-1252, the 8-bit code page of KRK.Ini, against the UTF-8 the program holds in memory.
//
// Every one of the 256 bytes stands for one Unicode character, so any file content survives a
// trip through UTF-8 and back unchanged. The five bytes Windows-1252 leaves unassigned (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) stand for the C1 control characters of the same number (U+0081 ...).
#include <optional>
#include <string>
#include <string_view>

// The character that `byte` stands for.
char32_t Cp1252ToUnicode(unsigned char byte);

// The byte that stands for `c`, or nothing when the code page cannot hold `c`.
std::optional<unsigned char> UnicodeToCp1252(char32_t c);

// Whether the code page can hold `c`: what the name box asks before it accepts a character.
inline bool Cp1252CanHold(char32_t c) { return UnicodeToCp1252(c).has_value(); }

// Whether a player's name may take `c`: a character the code page holds and no control
// character, so that the name survives KRK.Ini and stays on its one line.
inline bool IsNameCharacter(char32_t c) {
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return false;
  return Cp1252CanHold(c);
}

// Whether `utf8` is well-formed UTF-8 made only of characters the code page can hold.
bool Cp1252CanHoldText(std::string_view utf8);

// The UTF-8 form of Windows-1252 text; never fails.
std::string Cp1252ToUtf8(std::string_view bytes);

// The Windows-1252 form of UTF-8 text. A character the code page cannot hold, and each byte
// of a malformed UTF-8 sequence, becomes '?'; `exact`, when given, tells whether none did.
std::string Utf8ToCp1252(std::string_view utf8, bool* exact = nullptr);
