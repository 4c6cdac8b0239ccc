#pragma once
// Where the board lies in the main window's client area, in pixels at device pixel ratio 1:
// each cell's square, the top-left corner of the stone picture in it, and the cell under a
// pixel. All pixel arithmetic on the board goes through here.
#include <cstdint>

inline constexpr int kBoardSize = 300;   // the board picture, and the client area it fills
inline constexpr int kCellSize = 100;    // the square each cell covers
inline constexpr int kStoneSize = 75;    // a stone picture
inline constexpr int kStoneOffset = 13;  // a stone picture's distance from its square's left and top

struct TPoint {
  int X = 0;
  int Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TSquare {
  int Left = 0;
  int Top = 0;
  int Size = 0;
  bool operator==(const TSquare&) const = default;
};

// Column and row (1 to 3, left to right and top to bottom) of cell 1 to 9, and back.
constexpr int ColumnOf(int cell) { return (cell - 1) % 3 + 1; }
constexpr int RowOf(int cell) { return (cell - 1) / 3 + 1; }
constexpr int CellOf(int column, int row) { return (row - 1) * 3 + column; }

// The square that cell 1 to 9 covers.
constexpr TSquare CellSquare(int cell) {
  return {kCellSize * (ColumnOf(cell) - 1), kCellSize * (RowOf(cell) - 1), kCellSize};
}

// The centre of cell 1 to 9's square.
constexpr TPoint CellCentre(int cell) {
  const TSquare square = CellSquare(cell);
  return {square.Left + square.Size / 2, square.Top + square.Size / 2};
}

// The top-left corner of the stone picture in cell 1 to 9.
constexpr TPoint StoneTopLeft(int cell) {
  const TSquare square = CellSquare(cell);
  return {square.Left + kStoneOffset, square.Top + kStoneOffset};
}

// The cell (1 to 9) under pixel (x, y); pixels outside the board count for the nearest
// column and row.
constexpr std::uint8_t CellAt(int x, int y) {
  const auto third = [](int pixel) { return pixel < kCellSize ? 1 : pixel < 2 * kCellSize ? 2 : 3; };
  return static_cast<std::uint8_t>(CellOf(third(x), third(y)));
}
