#pragma once
// The one game on the board: cells, lines, the evaluation of every stone, the end of a game
// and the computer opponent. Plain C++; it reaches the screen, message boxes and sound only
// through IGameView, and takes its random numbers from IRandom.
#include <cstdint>
#include <string>

#include "engine/Random.h"
#include "engine/Settings.h"
#include "text/TextSlots.h"

// What the engine needs of the window.
class IGameView {
 public:
  virtual ~IGameView() = default;
  // The board picture over the whole client area: every stone vanishes from the screen.
  virtual void DrawBackground() = 0;
  // Stone picture `index` (0-2 the computer's looks, 3 the player's) with its top-left at (x, y).
  virtual void DrawStone(int index, int x, int y) = 0;
  // The modal result message; returns once the player has closed it. The text's lines are
  // separated by line feed + carriage return.
  virtual void ShowResult(const std::string& text, const std::string& caption) = 0;
  // Starts the named sound and returns at once.
  virtual void PlayWaveResource(const char* name) = 0;
  // Line `line` (1 to 8) has just been completed and ends the game: it is shown on the board
  // at once, after the sound has started and before the result message, and stays until
  // DrawBackground.
  virtual void MarkLine(std::uint8_t line) = 0;
};

struct TCell {
  std::uint8_t X = 0;
  std::uint8_t Y = 0;
  // 0 empty; 1, 2, 3 a computer stone in one of its looks; 4 a player stone.
  std::uint8_t Owner = 0;
  std::uint8_t LineCount = 0;
  std::uint8_t LineIds[4] = {0, 0, 0, 0};
};

struct TLine {
  std::uint8_t ComputerCount = 0;
  std::uint8_t PlayerCount = 0;
  std::uint8_t Cells[3] = {0, 0, 0};
};

inline constexpr std::uint8_t kPlayerStone = 4;
inline constexpr std::uint8_t kCornersAndCentre[5] = {1, 3, 5, 7, 9};

// Result of a player's press on a cell.
enum class TPress { Placed, Occupied };

class TGame {
 public:
  TGame(TSettings& settings, IGameView& view, IRandom& random) : Settings(settings), View(view), Random(random) {}

  // Cells 1 to 9 and lines 1 to 8; index 0 is unused.
  TCell Board[10];
  TLine Lines[9];
  std::int32_t MoveCount = 0;
  bool Running = false;
  // The line that ended the game, 1 to 8, from its end until the reset; 0 otherwise, and
  // always after a draw.
  std::uint8_t WonLine = 0;

  // Fills the fixed tables: positions and the cross-reference between cells and lines.
  void BuildTables();
  // Ends the game on the board and starts the next; the computer opens it when it starts.
  void ResetGame();
  // Counts the stone just placed in `cell` into its lines and ends the game when it is over.
  void EvaluateMove(std::uint8_t cell);
  // One turn of the computer.
  void ComputerMove();
  void RandomMove(std::uint8_t kind);
  void CompleteLine(std::uint8_t line, std::uint8_t kind);
  void PlaceComputerStone(std::uint8_t cell, std::uint8_t kind);

  // The player's press on `cell` (1 to 9): refused when occupied, otherwise the stone is
  // placed and evaluated and the computer answers while the game goes on.
  TPress PlayerMove(std::uint8_t cell);
  // The start-up's opening: the computer opens the first game when it starts.
  void StartUp();

  // The result message: headline, a blank line and the three tallies.
  std::string ResultText(TTextSlot headline) const;

  bool Moved() const { return Moved_ != 0; }

 private:
  void EndGame(std::uint8_t line, bool playerWon, bool computerWon);

  TSettings& Settings;
  IGameView& View;
  IRandom& Random;
  std::int32_t Moved_ = 0;
};
