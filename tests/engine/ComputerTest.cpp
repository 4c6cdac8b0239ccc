/*
 * Checks which cell the computer takes and with which of its three looks. A turn reseeds, draws
 * the look from 1 to 3, and draws a second number when it has to pick among several kinds of free
 * cell. Scripted numbers make a turn exact, and the recorded ranges show how many candidates it
 * counted. A stone that ends the game resets the board inside the same ComputerMove, so such turns
 * are judged by the calls in View or by the opening of the next game. The last tests use the
 * clock-seeded source and judge by frequency.
 */
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "engine/Random.h"
#include "support/GameFixture.h"

using ComputerTest = TGameFixture;

namespace {
// One position and the turn expected from it. The script does not own its numbers: they live as
// long as the array the cases are built in, so copying a case into something that outlives that
// array would leave the script dangling.
struct MoveCase {
  const char* what;
  bool strong;
  std::vector<int> computer, player;
  std::initializer_list<int> script;  // look first, then the one further draw if any
  int expectedCell;
  std::vector<std::pair<int, int>> ranges;  // every range drawn from, in order
};
}  // namespace

TEST_F(ComputerTest, ChoosesItsCellByTheRulesOfItsMode) {
  const MoveCase cases[] = {
      {"strong: win before block", true, {1, 2}, {4, 5}, {1}, 3, {{1, 3}}},
      {"strong: the lowest line to win", true, {1, 2, 4}, {5, 6, 8}, {2}, 3, {{1, 3}}},
      {"strong: a blocked own line is passed over, block line 1", true, {5, 9}, {1, 2, 4}, {3}, 3, {{1, 3}}},
      {"strong: corner or centre, third free one", true, {5}, {1}, {1, 3}, 9, {{1, 3}, {1, 3}}},
      {"strong: corner or centre, first free one", true, {5}, {1}, {1, 1}, 3, {{1, 3}, {1, 3}}},
      {"strong: only edges left", true, {2, 7, 9}, {1, 3, 5, 8}, {1, 2}, 6, {{1, 3}, {1, 2}}},
      {"strong: opening on the empty board", true, {}, {}, {2, 5}, 9, {{1, 3}, {1, 5}}},
      {"plain: the r-th free cell", false, {1, 3, 5}, {2, 4, 6, 7}, {1, 2}, 9, {{1, 3}, {1, 2}}},
      {"plain: a single free cell", false, {1, 2, 6, 7}, {3, 4, 5, 8}, {3, 1}, 9, {{1, 3}, {1, 1}}},
      {"plain: ignores a winning line", false, {1, 2}, {4, 5}, {1, 1}, 3, {{1, 3}, {1, 5}}},
      {"plain: ignores a winning line, other cell", false, {1, 2}, {4, 5}, {1, 5}, 9, {{1, 3}, {1, 5}}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    Settings.StrongMode = c.strong;
    Game.ResetGame();
    View = TFakeView{};
    for (int cell : c.computer) Stone(cell, 1);
    for (int cell : c.player) Stone(cell, kPlayerStone);
    // A set-up that ends the game would have reset the board, and the turn would then start from
    // another position.
    ASSERT_TRUE(View.Results.empty());
    // The owners are kept from before the turn, cell 1 at index 0, to show later that no other
    // cell changed.
    const std::vector<std::uint8_t> before = [&] {
      std::vector<std::uint8_t> owners;
      for (int cell = 1; cell <= 9; ++cell) owners.push_back(Game.Board[cell].Owner);
      return owners;
    }();
    Random = TScriptedRandom(c.script);
    Game.Running = true;
    Game.ComputerMove();
    EXPECT_EQ(Random.Reseeds, 1);
    EXPECT_EQ(Random.Ranges, c.ranges);
    EXPECT_FALSE(Game.Moved());
    const int look = *c.script.begin();
    if (!View.Results.empty()) {
      // The stone ended the game: it went where expected and the board is fresh.
      const auto drawn = std::find_if(View.Calls.begin(), View.Calls.end(),
                                      [](const std::string& call) { return call.rfind("stone", 0) == 0; });
      ASSERT_NE(drawn, View.Calls.end());
      // The look is stored as an owner from 1 to 3 but drawn with an index from 0, hence look - 1.
      // The cell's X and Y can still be read here because the reset clears owners and leaves the
      // positions.
      EXPECT_EQ(*drawn, "stone " + std::to_string(look - 1) + " " + std::to_string(Game.Board[c.expectedCell].X) + " " +
                            std::to_string(Game.Board[c.expectedCell].Y));
      EXPECT_EQ(StonesOnBoard(), 0);
      continue;
    }
    for (int cell = 1; cell <= 9; ++cell)
      EXPECT_EQ(Game.Board[cell].Owner, cell == c.expectedCell ? look : before[cell - 1]) << "cell " << cell;
    ExpectConsistent();
  }
}

TEST_F(ComputerTest, WinningStoneWhileItStartsOpensTheNextGameWithOneStone) {
  Settings.ComputerStarts = true;
  Put({1, 5}, {2, 4});
  Random.Script = {2, /* nested turn: */ 3, 1};
  Game.Running = true;
  Game.ComputerMove();
  EXPECT_EQ(Settings.ComputerWins, 1);
  EXPECT_EQ(StonesOnBoard(), 1);
  EXPECT_EQ(Game.Board[1].Owner, 3);
  EXPECT_EQ(Game.MoveCount, 1);
  EXPECT_FALSE(Game.Moved());
  EXPECT_FALSE(Game.Running);
  EXPECT_EQ(Random.Reseeds, 2) << "the nested turn reseeds too";
  ExpectConsistent();
}

TEST_F(ComputerTest, DrawingStoneWhileItStartsOpensTheNextGameWithOneStone) {
  Settings.ComputerStarts = true;
  Settings.StrongMode = false;
  Put({1, 2, 6, 7}, {3, 4, 5, 8});
  // Cell 9 is the one free cell, so the first turn draws 1 out of 1 and fills the board. On the
  // cleared board the nested turn draws 4 out of nine free cells, which is cell 4.
  Random.Script = {1, 1, /* nested turn: */ 1, 4};
  Game.ComputerMove();
  EXPECT_EQ(Settings.Draws, 1);
  EXPECT_EQ(StonesOnBoard(), 1);
  EXPECT_EQ(Game.Board[4].Owner, 1);
  EXPECT_EQ(Game.MoveCount, 1);
  ExpectConsistent();
}

TEST_F(ComputerTest, WinningStoneWhilePlayerStartsLeavesAnEmptyBoard) {
  Put({1, 5}, {2, 4});
  // One number is enough: the win at 9 needs no second draw, and no opening turn follows the
  // reset.
  Random.Script = {1};
  Game.ComputerMove();
  EXPECT_EQ(Settings.ComputerWins, 1);
  EXPECT_EQ(StonesOnBoard(), 0);
  EXPECT_EQ(Game.MoveCount, 0);
}

TEST_F(ComputerTest, FullBoardTurnPlacesNothing) {
  Settings.StrongMode = false;
  // The owners are written without EvaluateMove, which would have ended the game and cleared the
  // board.
  for (int cell = 1; cell <= 9; ++cell) Game.Board[cell].Owner = cell % 2 ? 1 : kPlayerStone;
  Game.MoveCount = 9;
  Game.ComputerMove();
  EXPECT_TRUE(View.Calls.empty());
  // The look is drawn before free cells are counted, and with none free there is no second draw.
  EXPECT_EQ(Random.Ranges, (std::vector<std::pair<int, int>>{{1, 3}}));
}

// With the real clock-seeded source: every cell the rules allow occurs, and no other.
TEST(ComputerDistributionTest, EveryAllowedCellAndLookOccurs) {
  struct Row {
    const char* what;
    bool strong;
    std::vector<int> computer, player;
    std::set<int> allowed;
  };
  const Row rows[] = {
      {"strong, empty board", true, {}, {}, {1, 3, 5, 7, 9}},
      {"plain, empty board", false, {}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"plain, two free cells", false, {1, 3, 5}, {2, 4, 6, 7}, {8, 9}},
      {"strong, centre against a corner", true, {5}, {1}, {3, 7, 9}},
      {"strong, only edges", true, {2, 7, 9}, {1, 3, 5, 8}, {4, 6}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::map<int, int> cells;
    std::set<int> looks;
    for (int i = 0; i < 3000; ++i) {
      TSettings settings;
      settings.StrongMode = r.strong;
      TFakeView view;
      TClockRandom random;
      TGame game(settings, view, random);
      game.BuildTables();
      // The owner has to be set before EvaluateMove, which judges the stone already on the board.
      for (int c : r.computer) game.Board[c].Owner = 1, game.EvaluateMove(static_cast<std::uint8_t>(c));
      for (int c : r.player) game.Board[c].Owner = kPlayerStone, game.EvaluateMove(static_cast<std::uint8_t>(c));
      game.ComputerMove();
      // The stone drawn tells cell and look, also when it ended the game and the board was reset.
      ASSERT_FALSE(view.Stones.empty());
      // The first stone is the one of this turn, as the set-up above draws none.
      const TFakeView::TStone& stone = view.Stones[0];
      ASSERT_TRUE(stone.InPlace) << view.Calls[0];
      ++cells[stone.Cell];
      looks.insert(stone.Index + 1);
    }
    std::set<int> seen;
    // The floor is half an even share in whole numbers: for nine cells 3000 / 9 / 2 = 166, where
    // about 333 are expected. A cell that never came has no entry here and is caught by the
    // comparison of the sets below.
    for (auto [cell, n] : cells) {
      seen.insert(cell);
      // Roughly even: no allowed cell far below its share.
      EXPECT_GT(n, 3000 / static_cast<int>(r.allowed.size()) / 2) << "cell " << cell;
    }
    EXPECT_EQ(seen, r.allowed);
    EXPECT_EQ(looks, (std::set<int>{1, 2, 3}));
  }
}

TEST(ClockRandomTest, DrawsStayInRangeAndTurnsInOneTickDiffer) {
  TClockRandom random;
  std::set<std::vector<int>> sequences;
  for (int turn = 0; turn < 50; ++turn) {
    random.Reseed();
    std::vector<int> seq;
    for (int i = 0; i < 8; ++i) {
      const int v = random.Draw(1, 9);
      ASSERT_GE(v, 1);
      ASSERT_LE(v, 9);
      seq.push_back(v);
    }
    sequences.insert(seq);
  }
  // Eight draws from nine numbers give about 43 million sequences, so chance repeats among 50
  // turns are very unlikely. The test still allows up to four.
  EXPECT_GT(sequences.size(), 45u) << "back-to-back reseeds must not repeat the same numbers";
  EXPECT_EQ(random.Draw(4, 4), 4);
}
