/*
 * Plays three in a row on nine cells, keeping a count of both sides' stones for every line instead
 * of rescanning the board. BuildTables must run first, because counting follows the line ids it
 * stores in the cells. Player and computer stones alike are drawn, then handed to EvaluateMove.
 * When that finds the game over, the result, the reset and even the computer's next opening all
 * happen inside the same call, so its callers may return to a new game.
 */
#include "engine/Game.h"

#include "engine/Geometry.h"
#include "resources/Resources.h"
#include "text/StringTable.h"

namespace {

// A line a row, as the board holds them.
// clang-format off
constexpr std::uint8_t kLineCells[9][3] = {
    {0, 0, 0},
    {1, 2, 3}, {4, 5, 6}, {7, 8, 9},  // rows
    {1, 4, 7}, {2, 5, 8}, {3, 6, 9},  // columns
    {1, 5, 9}, {3, 5, 7},             // diagonals
};
// clang-format on

}  // namespace

void TGame::BuildTables() {
  for (std::uint8_t line = 1; line <= 8; ++line)
    for (int i = 0; i < 3; ++i) Lines[line].Cells[i] = kLineCells[line][i];
  for (std::uint8_t cell = 1; cell <= 9; ++cell) {
    TCell& c = Board[cell];
    const TPoint stone = StoneTopLeft(cell);
    // Cell 6 (column 3, row 2) gets X = 200 + 13 = 213 and Y = 100 + 13 = 113; no coordinate
    // exceeds 213, so a byte holds it.
    c.X = static_cast<std::uint8_t>(stone.X);
    c.Y = static_cast<std::uint8_t>(stone.Y);
    c.LineCount = 0;
    for (std::uint8_t& id : c.LineIds) id = 0;
    for (std::uint8_t line = 1; line <= 8; ++line)
      for (std::uint8_t member : kLineCells[line])
        if (member == cell) c.LineIds[c.LineCount++] = line;
  }
}

void TGame::ResetGame() {
  Running = false;
  MoveCount = 0;
  for (std::uint8_t cell = 1; cell <= 9; ++cell) Board[cell].Owner = 0;
  for (std::uint8_t line = 1; line <= 8; ++line) {
    Lines[line].ComputerCount = 0;
    Lines[line].PlayerCount = 0;
  }
  WonLine = 0;
  View.DrawBackground();
  // Last, because the turn reads the owners and counts cleared above. One stone on an empty board
  // cannot end a game, so the nesting stops here.
  if (Settings.ComputerStarts) ComputerMove();
}

std::string TGame::ResultText(TTextSlot headline) const {
  const std::uint8_t lang = Settings.Language;
  std::string text = LoadText(lang, headline);
  text += kLineBreak;
  text += kLineBreak;
  text += FillNumber(LoadText(lang, TTextSlot::PlayerWinsTally), Settings.PlayerWins);
  text += kLineBreak;
  text += FillNumber(LoadText(lang, TTextSlot::ComputerWinsTally), Settings.ComputerWins);
  text += kLineBreak;
  text += FillNumber(LoadText(lang, TTextSlot::DrawsTally), Settings.Draws);
  return text;
}

// Tallies wrap like the 32-bit integers they are; a hand-edited file can hold the largest.
static void Raise(std::int32_t& tally) { tally = static_cast<std::int32_t>(static_cast<std::uint32_t>(tally) + 1u); }

// The tally must rise before ResultText reads it, and the reset must wait until the result is
// closed, or the background would wipe the final board behind it.
void TGame::EndGame(std::uint8_t line, bool playerWon, bool computerWon) {
  // The sound first, as soon as the last stone is on the screen; then the completed line is
  // marked (a draw has none), to show behind the box.
  if (playerWon) {
    View.PlayWaveResource(kPlayerWinSound);
    Raise(Settings.PlayerWins);
  } else if (computerWon) {
    Raise(Settings.ComputerWins);
    View.PlayWaveResource(kComputerWinSound);
  } else {
    Raise(Settings.Draws);
  }
  if (line != 0) {
    WonLine = line;
    View.MarkLine(line);
  }
  if (playerWon) View.ShowResult(ResultText(TTextSlot::PlayerWon), Settings.PlayerName + "!");
  else if (computerWon) View.ShowResult(ResultText(TTextSlot::ComputerWon), "Krakelino!");
  else View.ShowResult(ResultText(TTextSlot::DrawHeadline), LoadText(Settings.Language, TTextSlot::DrawCaption));
  ResetGame();
}

void TGame::EvaluateMove(std::uint8_t cell) {
  ++MoveCount;
  const TCell& c = Board[cell];
  const bool computer = c.Owner >= 1 && c.Owner <= 3;
  for (int i = 0; i < c.LineCount; ++i) {
    const std::uint8_t id = c.LineIds[i];
    TLine& line = Lines[id];
    if (computer) ++line.ComputerCount;
    else if (c.Owner == kPlayerStone) ++line.PlayerCount;
    // Going on after EndGame would count into the next game. A stone completing two lines ends the
    // game once, with the line that comes first in LineIds.
    if (line.PlayerCount == 3) return EndGame(id, true, false);
    if (line.ComputerCount == 3) return EndGame(id, false, true);
  }
  if (MoveCount == 9) EndGame(0, false, false);
}

void TGame::ComputerMove() {
  Random.Reseed();
  Moved_ = 0;
  const auto kind = static_cast<std::uint8_t>(Random.Draw(1, 3));
  if (!Settings.StrongMode) {
    RandomMove(kind);
  } else {
    // Winning comes before blocking. If the line's third cell is already taken, CompleteLine
    // places nothing, Moved_ stays 0 and the search goes on.
    for (std::uint8_t line = 1; line <= 8 && !Moved_; ++line)
      if (Lines[line].ComputerCount == 2) CompleteLine(line, kind);
    for (std::uint8_t line = 1; line <= 8 && !Moved_; ++line)
      if (Lines[line].PlayerCount == 2) CompleteLine(line, kind);
    if (!Moved_) {
      int free = 0;
      for (std::uint8_t cell : kCornersAndCentre) free += Board[cell].Owner == 0;
      if (free > 0) {
        // With cells 3, 7 and 9 free and r = 2, cell 3 lowers r to 1 and cell 7 to 0, so 7 is
        // taken.
        int r = Random.Draw(1, free);
        for (std::uint8_t cell : kCornersAndCentre)
          if (Board[cell].Owner == 0 && --r == 0) {
            PlaceComputerStone(cell, kind);
            break;
          }
      }
    }
    if (!Moved_) RandomMove(kind);
  }
  Moved_ = 0;
}

void TGame::RandomMove(std::uint8_t kind) {
  const int free = 9 - MoveCount;
  if (free <= 0) return;
  int r = Random.Draw(1, free);
  for (std::uint8_t cell = 1; cell <= 9; ++cell)
    if (Board[cell].Owner == 0 && --r == 0) return PlaceComputerStone(cell, kind);
}

void TGame::CompleteLine(std::uint8_t line, std::uint8_t kind) {
  for (std::uint8_t cell : Lines[line].Cells)
    if (Board[cell].Owner == 0) return PlaceComputerStone(cell, kind);
}

void TGame::PlaceComputerStone(std::uint8_t cell, std::uint8_t kind) {
  Board[cell].Owner = kind;
  View.DrawStone(kind - 1, Board[cell].X, Board[cell].Y);
  EvaluateMove(cell);
  // Only now: a game-ending stone has already let the next game open inside EvaluateMove,
  // and that nested turn clears the flag when it ends.
  Moved_ = 1;
}

TPress TGame::PlayerMove(std::uint8_t cell) {
  if (Board[cell].Owner != 0) return TPress::Occupied;
  // Set before EvaluateMove, so that a reset inside it shows afterwards. Without that check, a
  // computer that starts would place a second stone after its opening.
  Running = true;
  Board[cell].Owner = kPlayerStone;
  View.DrawStone(kPlayerStone - 1, Board[cell].X, Board[cell].Y);
  EvaluateMove(cell);
  // A stone that ended the game has reset the board, which leaves Running false.
  if (Running) ComputerMove();
  return TPress::Placed;
}

void TGame::StartUp() {
  if (Settings.ComputerStarts) {
    Running = true;
    ComputerMove();
  }
}
