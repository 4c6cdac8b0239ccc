/*
 * Checks what follows when a stone is evaluated: whether the game ends, which tally rises, what
 * the message says and what is left on the board. The tests set up a position that is still open,
 * place one last stone and read what View recorded. The end runs in a fixed order: sound and line
 * mark for a win, then the message, then the reset. What holds during the message is therefore
 * read in the OnResult callback, because the board is cleared by the time the call returns. The
 * final test covers the number filling used for texts.
 */
#include <string>
#include <vector>

#include "support/GameFixture.h"
#include "text/StringTable.h"

using EvaluateTest = TGameFixture;

namespace {
enum class Outcome { None, PlayerWin, ComputerWin, Draw };

// A position one stone short of the outcome. Stones of the computer in the set-up have owner 1,
// while the last one may have 1, 2 or 3, so a line of mixed looks has to count as one side's.
struct EndCase {
  const char* what;
  std::vector<int> computer, player;
  int last;            // the stone placed and evaluated
  std::uint8_t owner;  // its owner
  Outcome outcome;
};
}  // namespace

TEST_F(EvaluateTest, EndsTheGameExactlyWhenALineOrTheBoardIsComplete) {
  const EndCase cases[] = {
      {"player completes a row", {4, 5}, {1, 2}, 3, kPlayerStone, Outcome::PlayerWin},
      {"computer completes a diagonal", {1, 5}, {2, 3}, 9, 2, Outcome::ComputerWin},
      {"ninth stone completes a line", {2, 4, 6, 9}, {1, 3, 5, 8}, 7, kPlayerStone, Outcome::PlayerWin},
      {"ninth stone completes nothing", {1, 2, 6, 7}, {3, 4, 5, 8}, 9, 3, Outcome::Draw},
      {"centre completes a column and a diagonal", {1, 2, 8, 9}, {3, 4, 6, 7}, 5, 1, Outcome::ComputerWin},
      {"eighth stone completes nothing", {1, 2, 6}, {3, 4, 5, 8}, 7, 1, Outcome::None},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh settings bring the tallies back to zero, so the checks below can expect exactly 1 or
    // 0.
    Settings = TSettings{};
    Settings.PlayerName = "Rudi Ratlos";
    Game.ResetGame();
    // The new view also drops the callback of the previous pass, which refers to a local variable
    // that no longer exists.
    View = TFakeView{};
    for (int cell : c.computer) Stone(cell, 1);
    for (int cell : c.player) Stone(cell, kPlayerStone);
    ASSERT_TRUE(View.Results.empty()) << "the set-up already ended the game";
    Game.Running = true;
    // While the message is open the board still holds the final position.
    int stonesWhileOpen = -1;
    // The count starts at -1, which no board can give, so a callback that never ran shows up as a
    // failure.
    View.OnResult = [&] { stonesWhileOpen = StonesOnBoard(); };
    Game.Board[c.last].Owner = c.owner;
    Game.EvaluateMove(static_cast<std::uint8_t>(c.last));

    const int wins = Settings.PlayerWins, losses = Settings.ComputerWins, draws = Settings.Draws;
    EXPECT_EQ(wins, c.outcome == Outcome::PlayerWin ? 1 : 0);
    EXPECT_EQ(losses, c.outcome == Outcome::ComputerWin ? 1 : 0);
    EXPECT_EQ(draws, c.outcome == Outcome::Draw ? 1 : 0);
    // Without an end nothing may be reset: Running stays set and the stones stay in place.
    if (c.outcome == Outcome::None) {
      EXPECT_TRUE(View.Results.empty());
      EXPECT_TRUE(Game.Running);
      ExpectConsistent();
      continue;
    }
    ASSERT_EQ(View.Results.size(), 1u);
    // The stones of the set-up and the last one are all still there, so the reset waits until the
    // message has been closed.
    EXPECT_EQ(stonesWhileOpen, static_cast<int>(c.computer.size() + c.player.size() + 1));
    const std::vector<std::string> sound = c.outcome == Outcome::PlayerWin     ? std::vector<std::string>{"SND_SHIT"}
                                           : c.outcome == Outcome::ComputerWin ? std::vector<std::string>{"SND_FUNKY"}
                                                                               : std::vector<std::string>{};
    EXPECT_EQ(View.Sounds, sound);
    const char* headline = c.outcome == Outcome::PlayerWin     ? "Du hast Krakelino besiegt!"
                           : c.outcome == Outcome::ComputerWin ? "Krakelino gewinnen!"
                                                               : "Das Spiel ist unentschieden.";
    // Searching backwards from position 0 can match at the start alone, which makes this a test
    // for a prefix.
    EXPECT_EQ(View.Results[0].Text.rfind(headline, 0), 0u) << View.Results[0].Text;
    const char* caption = c.outcome == Outcome::PlayerWin     ? "Rudi Ratlos!"
                          : c.outcome == Outcome::ComputerWin ? "Krakelino!"
                                                              : "Tja, tja...";
    EXPECT_EQ(View.Results[0].Caption, caption);
    // The board is fresh afterwards.
    EXPECT_EQ(StonesOnBoard(), 0);
    EXPECT_FALSE(Game.Running);
    ExpectConsistent();
  }
}

namespace {
// The position before the last stone, and the line to be marked once it is placed.
struct MarkCase {
  const char* what;
  std::vector<int> computer, player;
  int last;
  std::uint8_t owner;
  std::uint8_t line;  // the line marked; 0 for none
};
}  // namespace

// The line that ended the game is marked first, holds while the message is open, and goes with
// the reset; where the last stone completes two lines, the first of its LineIds is the one.
TEST_F(EvaluateTest, MarksTheCompletedLineUntilTheReset) {
  const MarkCase cases[] = {
      {"top row", {}, {1, 2}, 3, kPlayerStone, 1},
      {"middle row", {}, {4, 6}, 5, kPlayerStone, 2},
      {"bottom row", {}, {8, 9}, 7, kPlayerStone, 3},
      {"left column", {}, {1, 7}, 4, kPlayerStone, 4},
      {"middle column", {}, {5, 8}, 2, kPlayerStone, 5},
      {"right column", {3, 6}, {}, 9, 2, 6},
      {"diagonal from the top left", {1, 9}, {}, 5, 3, 7},
      {"diagonal from the top right", {}, {3, 5}, 7, kPlayerStone, 8},
      {"a corner completes a row and a column", {}, {1, 2, 6, 9}, 3, kPlayerStone, 1},
      {"the centre completes a column and a diagonal", {1, 2, 8, 9}, {3, 4, 6, 7}, 5, 1, 5},
      {"the centre completes both diagonals", {}, {1, 3, 7, 9}, 5, kPlayerStone, 7},
      {"a ninth stone completes a line", {2, 4, 6, 9}, {1, 3, 5, 8}, 7, kPlayerStone, 8},
      {"a draw", {1, 2, 6, 7}, {3, 4, 5, 8}, 9, 3, 0},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.what);
    Game.ResetGame();
    View = TFakeView{};
    for (int cell : c.computer) Stone(cell, 1);
    for (int cell : c.player) Stone(cell, kPlayerStone);
    ASSERT_TRUE(View.Results.empty()) << "the set-up already ended the game";
    EXPECT_EQ(Game.WonLine, 0);
    // No line has the number 99, so the value also shows whether the callback ran.
    std::uint8_t whileOpen = 99;
    View.OnResult = [&] { whileOpen = Game.WonLine; };
    // Only calls caused by the last stone may remain, as the whole list is compared below.
    View.Calls.clear();
    Stone(c.last, c.owner);

    ASSERT_EQ(View.Results.size(), 1u);
    EXPECT_EQ(whileOpen, c.line);
    EXPECT_EQ(Game.WonLine, 0) << "the reset takes the mark away";
    std::vector<std::string> calls;
    // The sound as soon as the last stone is drawn, then the mark, which the box shows behind.
    if (c.line != 0) calls = {"sound " + View.Sounds.at(0), "mark " + std::to_string(c.line)};
    // A draw has neither sound nor mark, so these two are its whole list. The "bg" comes from the
    // reset and has to follow the message.
    calls.insert(calls.end(), {"result", "bg"});
    EXPECT_EQ(View.Calls, calls);
  }
}

TEST_F(EvaluateTest, ResultMessageJoinsHeadlineAndTalliesWithLineFeedCarriageReturn) {
  Settings.Language = 30;
  Settings.PlayerWins = 2;
  Settings.ComputerWins = 5;
  Settings.Draws = 2;
  // The tally of 2 wins is raised before the text is built, so the message says 3, while the other
  // two tallies appear unchanged.
  Put({4, 5}, {1, 2});
  Stone(3, kPlayerStone);
  ASSERT_EQ(View.Results.size(), 1u);
  EXPECT_EQ(
      View.Results[0].Text,
      "You have defeated Krakelino\n\r\n\rYou have won 3 time(s),\n\rKrakelino 5 time(s).\n\rNo winner: 2 time(s)");
  EXPECT_EQ(View.Results[0].Caption, "Rudi Ratlos!");
}

TEST_F(EvaluateTest, ComputerWinCaptionIsTheSameInBothLanguages) {
  for (std::uint8_t language : {0, 30}) {
    Settings.Language = language;
    Game.ResetGame();
    View = TFakeView{};
    Put({1, 5}, {2, 3});
    Stone(9, 3);
    ASSERT_EQ(View.Results.size(), 1u);
    EXPECT_EQ(View.Results[0].Caption, "Krakelino!");
  }
  // View still holds the result of the last pass, the one with language 30, so the headline is the
  // English one.
  EXPECT_EQ(View.Results[0].Text.rfind("Krakelino win!", 0), 0u);
}

TEST_F(EvaluateTest, TalliesShowAsTheyStandAfterTheRaise) {
  struct Row {
    std::int32_t before;
    const char* line;
  };
  // A hand-edited file can bring negative and extreme tallies; they wrap like 32-bit integers.
  const Row rows[] = {{0, "Du hast 1 mal gewonnen,"},
                      {-7, "Du hast -6 mal gewonnen,"},
                      {2147483647, "Du hast -2147483648 mal gewonnen,"}};
  for (const Row& r : rows) {
    // Set before the reset on purpose: ResetGame clears the board but keeps the tallies.
    Settings.PlayerWins = r.before;
    Game.ResetGame();
    View = TFakeView{};
    Put({4, 5}, {1, 2});
    Stone(3, kPlayerStone);
    ASSERT_EQ(View.Results.size(), 1u);
    EXPECT_NE(View.Results[0].Text.find(std::string("\n\r\n\r") + r.line +
                                        "\n\rKrakelino 0 mal.\n\rUnentschieden: 0 Spiel(e)"),
              std::string::npos)
        << View.Results[0].Text;
  }
}

TEST_F(EvaluateTest, EmptyNameGivesABareExclamationMark) {
  Settings.PlayerName.clear();
  Put({4, 5}, {1, 2});
  Stone(3, kPlayerStone);
  ASSERT_EQ(View.Results.size(), 1u);
  EXPECT_EQ(View.Results[0].Caption, "!");
}

TEST_F(EvaluateTest, PlayerWinWhileTheComputerStartsLeavesOnlyItsOpeningStone) {
  Settings.ComputerStarts = true;
  // The next game's opening stone lands on the cell of the winning stone (3 = second free corner).
  Put({4, 5}, {1, 2});
  // Look 3, then the second of the free cells 1, 3, 5, 7 and 9, which is cell 3. Both numbers
  // belong to the opening turn of the next game.
  Random.Script = {3, 2};
  Game.Running = true;
  // The press still reports Placed, although by the time it returns the game has ended and the
  // board has been reset.
  ASSERT_EQ(Game.PlayerMove(3), TPress::Placed);
  EXPECT_EQ(Settings.PlayerWins, 1);
  EXPECT_EQ(StonesOnBoard(), 1);
  EXPECT_EQ(Game.Board[3].Owner, 3);
  EXPECT_EQ(Game.MoveCount, 1);
  EXPECT_FALSE(Game.Running);
  ExpectConsistent();
  // An empty script shows that the opening took both numbers, and the single reseed below that the
  // computer did not also answer the winning stone.
  EXPECT_TRUE(Random.Script.empty());
  EXPECT_EQ(Random.Reseeds, 1) << "exactly one computer turn: the opening of the next game";
}

TEST_F(EvaluateTest, MissingTextsLeaveTheirPiecesEmpty) {
  Settings.Language = 100;  // from a hand-edited file: every lookup misses
  Put({4, 5}, {1, 2});
  Stone(3, kPlayerStone);
  ASSERT_EQ(View.Results.size(), 1u);
  // Two separators follow the headline and one stands after each of the first two tallies, so four
  // remain when all the texts are empty.
  EXPECT_EQ(View.Results[0].Text, "\n\r\n\r\n\r\n\r");
}

TEST(FillNumberTest, ReplacesThePlaceholderAndNothingElse) {
  struct Row {
    const char* text;
    std::int32_t value;
    const char* expected;
  };
  // The first %d is replaced and a second one stays. The lowest 32-bit number is written as a
  // subtraction because 2147483648 by itself does not fit a 32-bit int.
  const Row rows[] = {
      {"Du hast %d mal gewonnen,", 3, "Du hast 3 mal gewonnen,"},
      {"Krakelino %d time(s).", -2147483647 - 1, "Krakelino -2147483648 time(s)."},
      {"%s %n %x %d %d", 7, "%s %n %x 7 %d"},  // never a format: other marks stand as they are
      {"no placeholder", 1, "no placeholder"},
      {"", 0, ""},
  };
  for (const Row& r : rows) EXPECT_EQ(FillNumber(r.text, r.value), r.expected);
}
