#pragma once
// The rules of the game written down a second time, apart from the engine, for the tests to
// hold it against: the eight lines, what a line holds, who has won, whether the board is full.
// Nothing here reads the engine's tables.
#include <array>
#include <cstdint>

namespace Rules {

// What stands in cells 1 to 9 (index 0 unused), as the board stores it: 0 nothing, 1 to 3 a
// computer stone in one of its looks, 4 the player's stone.
using TOwners = std::array<std::uint8_t, 10>;
inline constexpr std::uint8_t kComputer = 1;
inline constexpr std::uint8_t kPlayer = 4;

enum class TSide { Nobody, Computer, Player };

inline TSide SideOf(std::uint8_t owner) {
  if (owner == kPlayer) return TSide::Player;
  return owner >= 1 && owner <= 3 ? TSide::Computer : TSide::Nobody;
}

// Lines 1 to 8 at index 0 to 7: the rows top to bottom, the columns left to right, the
// diagonal from cell 1 and the one from cell 3.
inline constexpr int kLines[8][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 4, 7},
                                     {2, 5, 8}, {3, 6, 9}, {1, 5, 9}, {3, 5, 7}};

// The cells that the strong computer takes when it can neither win nor block.
inline constexpr int kCornersAndCentre[5] = {1, 3, 5, 7, 9};

struct TLine {
  int Computer = 0, Player = 0;
  int FreeCell = 0;  // the last free cell of the line, 0 when it has none
};

// What line 1 to 8 holds.
inline TLine Line(const TOwners& board, int line) {
  TLine l;
  for (int cell : kLines[line - 1]) {
    const TSide side = SideOf(board[cell]);
    l.Computer += side == TSide::Computer;
    l.Player += side == TSide::Player;
    if (side == TSide::Nobody) l.FreeCell = cell;
  }
  return l;
}

// The side with three in a line, the lowest-numbered line first.
inline TSide Winner(const TOwners& board) {
  for (int line = 1; line <= 8; ++line) {
    const TLine l = Line(board, line);
    if (l.Computer == 3) return TSide::Computer;
    if (l.Player == 3) return TSide::Player;
  }
  return TSide::Nobody;
}

inline int Stones(const TOwners& board) {
  int n = 0;
  for (int cell = 1; cell <= 9; ++cell) n += SideOf(board[cell]) != TSide::Nobody;
  return n;
}

inline bool Full(const TOwners& board) { return Stones(board) == 9; }

}  // namespace Rules
