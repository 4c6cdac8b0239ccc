#pragma once
// The player's settings and tallies, all seven kept in KRK.Ini between runs.
#include <cstdint>
#include <string>

struct TSettings {
  // String-number offset of the current language: 0 German, 30 English.
  std::uint8_t Language = 0;
  // The player's name, held as UTF-8 text (only characters Windows-1252 can hold).
  std::string PlayerName;
  bool ComputerStarts = false;
  bool StrongMode = true;
  std::int32_t ComputerWins = 0;
  std::int32_t PlayerWins = 0;
  std::int32_t Draws = 0;

  bool operator==(const TSettings&) const = default;
};
