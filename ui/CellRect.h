#pragma once
// The board's squares as the window's rectangles.
#include <QRect>

#include "engine/Geometry.h"

// The square of cell 1 to 9 in the window's client area.
inline QRect CellRect(int cell) {
  const TSquare square = CellSquare(cell);
  return {square.Left, square.Top, square.Size, square.Size};
}
