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
