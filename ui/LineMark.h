#pragma once
// The mark of the line that ended a game: a crayon stroke through its three cells on a warm
// glow, drawn on the board under the stones, so that the stones themselves stay as they are.
#include <cstdint>

class QPainter;

// Marks line `line` (1 to 8), which runs from the centre of cell `first` to that of cell
// `last`, in the colour of the side that completed it. The same line is always drawn alike,
// so every repaint while the result shows matches the first. Vector drawing: sharp at any
// device pixel ratio.
void DrawLineMark(QPainter& canvas, std::uint8_t line, int first, int last, bool playerWon);
