/*
 * Turns boards and settings into the short lines of the report, and works out from a board alone
 * how the game stands and which move the strong computer owed. Every function computes from its
 * arguments and keeps nothing between calls. Cells are counted from 1 to 9, row by row.
 */
#include "Model.h"

#include <algorithm>
#include <vector>

std::string BoardText(const TBoard& b) {
  std::string s;
  for (int c = 1; c <= 9; ++c) {
    s += b[c] == 0 ? '.' : b[c] == Rules::kPlayer ? 'P' : static_cast<char>('0' + b[c]);
    if (c % 3 == 0 && c < 9) s += '/';
  }
  return s;
}

bool IsComputer(std::uint8_t owner) { return Rules::SideOf(owner) == Rules::TSide::Computer; }

TEnd EndOf(const TBoard& b) {
  switch (Rules::Winner(b)) {
    case Rules::TSide::Player: return TEnd::PlayerWins;
    case Rules::TSide::Computer: return TEnd::ComputerWins;
    case Rules::TSide::Nobody: break;
  }
  // Reached only when nobody has a line, so a ninth stone that completes one counts as a win, not
  // a draw.
  return Rules::Full(b) ? TEnd::Draw : TEnd::None;
}

std::string Stored(std::string name) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!name.empty() && blank(name.back())) name.pop_back();
  std::size_t lead = 0;
  while (lead < name.size() && blank(name[lead])) ++lead;
  return name.substr(lead);
}
TSettings Stored(TSettings s) {
  s.PlayerName = Stored(s.PlayerName);
  return s;
}

std::string SettingsText(const TSettings& s) {
  // The cut is at 40 bytes, moved on past UTF-8 continuation bytes: a two-byte character starting
  // at byte 39 makes it 41. The length in brackets stays that of the whole name.
  std::size_t shown = std::min<std::size_t>(s.PlayerName.size(), 40);
  while (shown < s.PlayerName.size() && (s.PlayerName[shown] & 0xC0) == 0x80) ++shown;  // whole characters
  return "lang " + std::to_string(s.Language) + " start " + std::to_string(s.ComputerStarts) + " strong " +
         std::to_string(s.StrongMode) + " wins " + std::to_string(s.PlayerWins) + "/" + std::to_string(s.ComputerWins) +
         "/" + std::to_string(s.Draws) + " name[" + std::to_string(s.PlayerName.size()) + "] \"" +
         s.PlayerName.substr(0, shown) + "\"";
}

const char* StrongMoveMissed(const TBoard& before, int cell) {
  // Cells that complete a line of two of the computer's (wins), or of the player's (blocks).
  std::vector<int> wins, blocks, good;
  for (int l = 1; l <= 8; ++l) {
    const Rules::TLine line = Rules::Line(before, l);
    if (line.Computer == 2 && line.FreeCell) wins.push_back(line.FreeCell);
    if (line.Player == 2 && line.FreeCell) blocks.push_back(line.FreeCell);
  }
  for (int c : Rules::kCornersAndCentre)
    if (before[c] == 0) good.push_back(c);
  const auto in = [cell](const std::vector<int>& v) { return std::find(v.begin(), v.end(), cell) != v.end(); };
  // The first list that isn't empty decides alone: with a win at 3 and a block at 7, playing 7
  // returns "a win".
  return !wins.empty()     ? (in(wins) ? nullptr : "a win")
         : !blocks.empty() ? (in(blocks) ? nullptr : "a block")
         : !good.empty()   ? (in(good) ? nullptr : "a corner or the centre")
                           : nullptr;
}
