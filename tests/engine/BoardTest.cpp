/*
 * Pins down the fixed numbers of a three by three board: where stones are drawn, which cells form
 * which line, how the board is cleared and which cell a pixel falls in. The first tests compare
 * the tables in Game with layouts written out by hand, so an error in the tables cannot hide
 * behind itself. The reset tests read the owners, the line counts and the calls recorded by View.
 * The geometry tests need no game, as they call free functions.
 */
#include <set>
#include <vector>

#include "engine/Geometry.h"
#include "support/GameFixture.h"

using BoardTest = TGameFixture;

TEST_F(BoardTest, TablesMatchTheBoardLayout) {
  struct Row {
    int cell, x, y;
    std::vector<int> lines;
  };
  const Row rows[] = {
      {1, 13, 13, {1, 4, 7}},  {2, 113, 13, {1, 5}},        {3, 213, 13, {1, 6, 8}},
      {4, 13, 113, {2, 4}},    {5, 113, 113, {2, 5, 7, 8}}, {6, 213, 113, {2, 6}},
      {7, 13, 213, {3, 4, 8}}, {8, 113, 213, {3, 5}},       {9, 213, 213, {3, 6, 7}},
  };
  for (const Row& r : rows) {
    const TCell& c = Game.Board[r.cell];
    EXPECT_EQ(c.X, r.x) << "cell " << r.cell;
    EXPECT_EQ(c.Y, r.y) << "cell " << r.cell;
    // This has to stop the test on a mismatch: the loop below indexes r.lines up to LineCount and
    // would read past its end.
    ASSERT_EQ(c.LineCount, r.lines.size()) << "cell " << r.cell;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(c.LineIds[i], i < c.LineCount ? r.lines[i] : 0) << "cell " << r.cell << " slot " << i;
  }
}

TEST_F(BoardTest, CellsAndLinesCrossReferenceEachOther) {
  // Lines count from 1, so the empty entry at index 0 keeps cells[l] in step with Game.Lines[l].
  const std::vector<std::vector<int>> cells = {{},        {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 4, 7},
                                               {2, 5, 8}, {3, 6, 9}, {1, 5, 9}, {3, 5, 7}};
  int memberships = 0;
  for (int l = 1; l <= 8; ++l) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Game.Lines[l].Cells[i], cells[l][i]);
    for (int c = 1; c <= 9; ++c) {
      const TCell& cell = Game.Board[c];
      const bool listed = std::set<int>(cell.LineIds, cell.LineIds + cell.LineCount).count(l) > 0;
      const bool member = std::set<int>(cells[l].begin(), cells[l].end()).count(c) > 0;
      EXPECT_EQ(listed, member) << "cell " << c << " line " << l;
      memberships += listed;
    }
  }
  // Eight lines of three cells make 24, as do four corners in 3 lines, four edges in 2 and the
  // centre in 4.
  EXPECT_EQ(memberships, 24);
}

TEST_F(BoardTest, BuildTablesLeavesThePlayAlone) {
  Put({1}, {5});
  Game.Running = true;
  Game.BuildTables();
  EXPECT_EQ(Game.Board[1].Owner, 1);
  EXPECT_EQ(Game.Board[5].Owner, kPlayerStone);
  EXPECT_EQ(Game.MoveCount, 2);
  EXPECT_TRUE(Game.Running);
  ExpectConsistent();
}

TEST_F(BoardTest, ResetClearsEveryBoardAlike) {
  for (bool full : {false, true}) {
    if (full) Put({1, 2, 6, 7}, {3, 4, 5, 8});
    Game.Running = true;
    Game.ResetGame();
    for (int c = 1; c <= 9; ++c) EXPECT_EQ(Game.Board[c].Owner, 0);
    for (int l = 1; l <= 8; ++l) {
      EXPECT_EQ(Game.Lines[l].ComputerCount, 0);
      EXPECT_EQ(Game.Lines[l].PlayerCount, 0);
    }
    EXPECT_EQ(Game.MoveCount, 0);
    EXPECT_FALSE(Game.Running);
    EXPECT_EQ(View.Calls, std::vector<std::string>{"bg"});
    // The second pass expects a single "bg" again, so the calls of the first must go.
    View.Calls.clear();
  }
}

TEST_F(BoardTest, ResetLetsTheComputerOpenWhenItStarts) {
  Settings.ComputerStarts = true;
  Put({1, 2}, {4, 5});
  Game.Running = true;
  Random.Script = {2, 3};  // look 2, the third free corner-or-centre cell: 5
  Game.ResetGame();
  EXPECT_EQ(StonesOnBoard(), 1);
  EXPECT_EQ(Game.Board[5].Owner, 2);
  EXPECT_EQ(Game.MoveCount, 1);
  EXPECT_FALSE(Game.Running);
  ExpectConsistent();
  EXPECT_EQ(View.Calls, (std::vector<std::string>{"bg", "stone 1 113 113"}));
}

TEST(CellAtTest, PressesMapToCellsAndClampOutsideTheBoard) {
  struct Row {
    int x, y, cell;
  };
  // Columns and rows change at multiples of 100: 99 is still in the first, 100 in the second. A
  // press at -1000, 150 clamps to column 0 in row 1, which is cell 4.
  const Row rows[] = {{99, 99, 1},
                      {100, 100, 5},
                      {299, 0, 3},
                      {0, 299, 7},
                      {150, 250, 8},
                      {199, 199, 5},
                      {200, 200, 9},
                      {300, 300, 9},
                      {-5, -5, 1},
                      {-1000, 150, 4},
                      {5000, 50, 3},
                      {150, 99999, 8},
                      {INT32_MIN, INT32_MAX, 7},
                      {INT32_MAX, INT32_MIN, 3}};
  for (const Row& r : rows) {
    const int cell = CellAt(r.x, r.y);
    EXPECT_EQ(cell, r.cell) << r.x << "," << r.y;
    EXPECT_EQ(CellOf(ColumnOf(cell), RowOf(cell)), cell) << r.x << "," << r.y;
  }
}

// Every cell's square and stone, and the cell found at each corner of both.
TEST(GeometryTest, SquaresAndStonesTileTheBoard) {
  struct Row {
    int cell, left, top;
  };
  const Row rows[] = {{1, 0, 0},     {2, 100, 0}, {3, 200, 0},   {4, 0, 100},  {5, 100, 100},
                      {6, 200, 100}, {7, 0, 200}, {8, 100, 200}, {9, 200, 200}};
  for (const Row& r : rows) {
    EXPECT_EQ(CellSquare(r.cell), (TSquare{r.left, r.top, 100})) << "cell " << r.cell;
    EXPECT_EQ(StoneTopLeft(r.cell), (TPoint{r.left + 13, r.top + 13})) << "cell " << r.cell;
    for (int dx : {0, 99})
      for (int dy : {0, 99}) EXPECT_EQ(CellAt(r.left + dx, r.top + dy), r.cell) << "cell " << r.cell;
    const TPoint stone = StoneTopLeft(r.cell);
    // 13 + 74 = 87 stays within the square's 0 to 99.
    EXPECT_EQ(CellAt(stone.X + 74, stone.Y + 74), r.cell) << "the stone reaches out of cell " << r.cell;
  }
  static_assert(CellSquare(9).Left + kCellSize == kBoardSize);
  static_assert(kStoneOffset + kStoneSize <= kCellSize);
}
