// Plays every possible game through the engine and holds its bookkeeping against an
// independent reading of the board.
#include <array>
#include <vector>

#include "support/GameFixture.h"

namespace {

constexpr int kLines[8][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 4, 7},
                              {2, 5, 8}, {3, 6, 9}, {1, 5, 9}, {3, 5, 7}};

// 0 nobody yet, 1 the computer, 2 the player.
int Winner(const std::array<int, 10>& side) {
  for (const auto& line : kLines)
    if (side[line[0]] != 0 && side[line[0]] == side[line[1]] && side[line[1]] == side[line[2]])
      return side[line[0]];
  return 0;
}

struct TAllGames {
  std::vector<std::vector<int>> Games;
  std::vector<int> Sequence;
  std::array<int, 10> Side{};

  void Walk(int mover) {
    for (int cell = 1; cell <= 9; ++cell) {
      if (Side[cell] != 0) continue;
      Side[cell] = mover;
      Sequence.push_back(cell);
      if (Winner(Side) != 0 || Sequence.size() == 9)
        Games.push_back(Sequence);
      else
        Walk(3 - mover);
      Sequence.pop_back();
      Side[cell] = 0;
    }
  }
};

}  // namespace

using ExhaustiveTest = TGameFixture;

TEST_F(ExhaustiveTest, EveryGameEndsOnceWithTheRightOutcome) {
  for (int first : {2, 1}) {  // the player opens, then the computer
    TAllGames all;
    all.Walk(first);
    ASSERT_EQ(all.Games.size(), 255168u);
    int failures = 0;
    for (const std::vector<int>& moves : all.Games) {
      std::array<int, 10> side{};
      const TSettings before = Settings;
      View.Results.clear();
      for (std::size_t i = 0; i < moves.size(); ++i) {
        const int mover = (i % 2 == 0) ? first : 3 - first;
        const int cell = moves[i];
        side[cell] = mover;
        Game.Board[cell].Owner = mover == 2 ? kPlayerStone : static_cast<std::uint8_t>(1 + i % 3);
        Game.EvaluateMove(static_cast<std::uint8_t>(cell));
        const bool last = i + 1 == moves.size();
        if (!last) {
          // The game goes on: the engine's counts agree with the board.
          if (!View.Results.empty() || Game.MoveCount != static_cast<int>(i + 1)) {
            ++failures;
            break;
          }
          for (int l = 1; l <= 8; ++l) {
            int c = 0, p = 0;
            for (int m : Game.Lines[l].Cells) c += side[m] == 1, p += side[m] == 2;
            if (Game.Lines[l].ComputerCount != c || Game.Lines[l].PlayerCount != p) ++failures;
          }
        }
      }
      const int winner = Winner(side);
      const bool ok = View.Results.size() == 1 && Game.MoveCount == 0 && StonesOnBoard() == 0 &&
                      Settings.PlayerWins == before.PlayerWins + (winner == 2) &&
                      Settings.ComputerWins == before.ComputerWins + (winner == 1) &&
                      Settings.Draws == before.Draws + (winner == 0);
      if (!ok) ++failures;
      if (failures > 0) {
        ADD_FAILURE() << "first failing game starts with cell " << moves[0] << ", " << moves.size() << " stones";
        return;
      }
    }
    EXPECT_EQ(Settings.PlayerWins + Settings.ComputerWins + Settings.Draws, first == 2 ? 255168 : 2 * 255168);
  }
  // The well-known split of all games when the first side is the player: 131184 wins for
  // the opener, 77904 for the other side, 46080 draws; the same mirrored for the computer.
  EXPECT_EQ(Settings.PlayerWins, 131184 + 77904);
  EXPECT_EQ(Settings.ComputerWins, 77904 + 131184);
  EXPECT_EQ(Settings.Draws, 2 * 46080);
}
