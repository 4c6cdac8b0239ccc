#pragma once
// The settings the kill-loop helper saves as its n-th set: all seven follow from n, so a file
// that holds a mix of two sets, or a part of one, shows at once.
#include <cstdint>
#include <string>

#include "engine/Settings.h"

inline TSettings KillLoopSettings(std::int32_t n) {
  TSettings s;
  s.ComputerStarts = (n & 1) != 0;
  s.StrongMode = (n & 2) != 0;
  s.Language = static_cast<std::uint8_t>(n * 7);
  s.PlayerName = "J\xC3\xB6rg Nummer " + std::to_string(n) + std::string(static_cast<std::size_t>(n % 50), '+');
  s.ComputerWins = n;
  s.PlayerWins = -3 * n;
  s.Draws = n / 2;
  return s;
}
