#pragma once
// The words a screen reader speaks for the board's cells. They are not shown on screen and are
// kept apart from the numbered string table, whose numbers and texts stay as they are.
#include <cstdint>
#include <string>

// "Row 2, column 3: cross" for the cell at `row`, `column` (1 to 3) holding `owner`
// (0 empty, 1-3 the computer's cross, 4 the player's ring). German for the language offset 0,
// English for any other, as the menu marks it.
std::string CellName(std::uint8_t language, int row, int column, std::uint8_t owner);

// The board's own name: "Spielfeld" or "Board".
std::string BoardName(std::uint8_t language);

// Line 1 to 8 (rows top to bottom, columns left to right, the diagonal from cell 1, the one from
// cell 3) by where it lies on the board: "top row", "linke Spalte", "diagonal from the top left";
// empty for any other number.
std::string LineName(std::uint8_t language, int line);

// The line that ended a game, as the screen reader tells it: "Winning line: top row".
std::string WinningLineName(std::uint8_t language, int line);
