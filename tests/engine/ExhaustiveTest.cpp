// Plays every possible game through the engine and holds its bookkeeping against an
// independent reading of the board.
#include <vector>

#include "support/GameFixture.h"

namespace {

using Rules::TSide;

TSide Other(TSide side) { return side == TSide::Player ? TSide::Computer : TSide::Player; }
std::uint8_t OwnerFor(TSide side) { return side == TSide::Player ? Rules::kPlayer : Rules::kComputer; }

// Gathers complete games as lists of cell numbers in playing order. Board and Sequence describe
// the one position being explored and are both empty again when the outermost Walk returns.
struct TAllGames {
  std::vector<std::vector<int>> Games;
  std::vector<int> Sequence;
  Rules::TOwners Board{};

  // Tries the free cells for `mover`, depth first, and recurses for the other side. Each stone is
  // taken back after its branch, so the next cell starts from the same position.
  void Walk(TSide mover) {
    for (int cell = 1; cell <= 9; ++cell) {
      if (Board[cell] != 0) continue;
      Board[cell] = OwnerFor(mover);
      Sequence.push_back(cell);
      // A won or full board is stored and not played further, so no stored game runs past its
      // deciding move.
      if (Rules::Winner(Board) != TSide::Nobody || Rules::Full(Board)) Games.push_back(Sequence);
      else Walk(Other(mover));
      Sequence.pop_back();
      Board[cell] = 0;
    }
  }
};

}  // namespace

using ExhaustiveTest = TGameFixture;

TEST_F(ExhaustiveTest, EveryGameEndsOnceWithTheRightOutcome) {
  for (TSide first : {TSide::Player, TSide::Computer}) {
    TAllGames all;
    all.Walk(first);
    // Checks the generator itself before its games are used to judge the engine.
    ASSERT_EQ(all.Games.size(), 255168u);
    int failures = 0;
    for (const std::vector<int>& moves : all.Games) {
      Rules::TOwners board{};
      // The tallies run on from game to game, so each game is judged by what it adds to this
      // snapshot.
      const TSettings before = Settings;
      View.Results.clear();
      for (std::size_t i = 0; i < moves.size(); ++i) {
        const TSide mover = (i % 2 == 0) ? first : Other(first);
        const int cell = moves[i];
        board[cell] = OwnerFor(mover);
        // Computer stones take the owner values 1 to 3 in turn, for example 2 at i = 1 and 1 at i
        // = 3. The engine has to count them all as the computer's.
        Game.Board[cell].Owner = mover == TSide::Player ? kPlayerStone : static_cast<std::uint8_t>(1 + i % 3);
        Game.EvaluateMove(static_cast<std::uint8_t>(cell));
        const bool last = i + 1 == moves.size();
        if (!last) {
          // The game goes on: the engine's counts agree with the board.
          if (!View.Results.empty() || Game.MoveCount != static_cast<int>(i + 1)) {
            ++failures;
            break;
          }
          for (int l = 1; l <= 8; ++l) {
            const Rules::TLine want = Rules::Line(board, l);
            if (Game.Lines[l].ComputerCount != want.Computer || Game.Lines[l].PlayerCount != want.Player) ++failures;
          }
        }
      }
      const TSide winner = Rules::Winner(board);
      // A finished game reports once and leaves a cleared board. The comparisons add 0 or 1, so
      // exactly one tally may grow, and by one.
      const bool ok = View.Results.size() == 1 && Game.MoveCount == 0 && StonesOnBoard() == 0 &&
                      Settings.PlayerWins == before.PlayerWins + (winner == TSide::Player) &&
                      Settings.ComputerWins == before.ComputerWins + (winner == TSide::Computer) &&
                      Settings.Draws == before.Draws + (winner == TSide::Nobody);
      if (!ok) ++failures;
      // Stopping at the first bad game gives one message instead of one for each game after it.
      if (failures > 0) {
        ADD_FAILURE() << "first failing game starts with cell " << moves[0] << ", " << moves.size() << " stones";
        return;
      }
    }
    // Settings is not reset between the two openers, so the second pass ends with twice the number
    // of games.
    EXPECT_EQ(Settings.PlayerWins + Settings.ComputerWins + Settings.Draws,
              first == TSide::Player ? 255168 : 2 * 255168);
  }
  // The well-known split of all games when the first side is the player: 131184 wins for
  // the opener, 77904 for the other side, 46080 draws; the same mirrored for the computer.
  EXPECT_EQ(Settings.PlayerWins, 131184 + 77904);
  EXPECT_EQ(Settings.ComputerWins, 77904 + 131184);
  EXPECT_EQ(Settings.Draws, 2 * 46080);
}
