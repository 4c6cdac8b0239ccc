#include "ui/KeyboardPlay.h"

#include <algorithm>
#include <utility>

#include "engine/Geometry.h"

// The number pad places in the cell at the same place on the pad (7 8 9 the top row), with
// Num Lock on or off, the main row's digits in cell order; the arrows move the focus mark and
// Space or Enter places.
bool TKeyboardPlay::Key(const QKeyEvent& event, bool repeat) {
  const int key = event.key();
  const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
  if (mods != Qt::NoModifier) return false;
  const bool pad = event.modifiers() & Qt::KeypadModifier;
  int digit = key >= Qt::Key_1 && key <= Qt::Key_9 ? key - Qt::Key_0 : 0;
  if (pad && digit == 0) {
    // The pad with Num Lock off: the same keys, named after their second meaning.
    constexpr std::pair<int, int> kPadKeys[] = {{Qt::Key_End, 1},  {Qt::Key_Down, 2},  {Qt::Key_PageDown, 3},
                                                {Qt::Key_Left, 4}, {Qt::Key_Clear, 5}, {Qt::Key_Right, 6},
                                                {Qt::Key_Home, 7}, {Qt::Key_Up, 8},    {Qt::Key_PageUp, 9}};
    for (const auto& [padKey, padDigit] : kPadKeys)
      if (key == padKey) digit = padDigit;
  }
  if (digit != 0) {
    if (repeat) return true;  // a held key places once
    // The pad's 7 8 9 are its top row.
    const int cell = pad ? CellOf(ColumnOf(digit), 4 - RowOf(digit)) : digit;
    ShowMark(cell);
    Board_.Press(static_cast<std::uint8_t>(cell));
    return true;
  }
  int dx = 0, dy = 0;
  switch (key) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (repeat) return true;
      // The first key shows where a stone would go; the next places it.
      if (!MarkShown_) ShowMark(FocusCell_);
      else Board_.Press(static_cast<std::uint8_t>(FocusCell_));
      return true;
    default: return false;
  }
  if (!MarkShown_) {
    ShowMark(FocusCell_);
    return true;
  }
  ShowMark(CellOf(std::clamp(ColumnOf(FocusCell_) + dx, 1, 3), std::clamp(RowOf(FocusCell_) + dy, 1, 3)));
  return true;
}

void TKeyboardPlay::ShowMark(int cell) {
  const int before = FocusCell_;
  FocusCell_ = cell;
  MarkShown_ = true;
  Board_.Redraw(before);
  Board_.Redraw(cell);
  Board_.MarkMoved(cell);
}

void TKeyboardPlay::HideMark() {
  if (!MarkShown_) return;
  MarkShown_ = false;
  Board_.Redraw(FocusCell_);
}

bool TKeyboardPlay::Pause() {
  if (Paused_) return false;
  Paused_ = true;
  if (MarkShown_) Board_.Redraw(FocusCell_);
  return MarkShown_;
}

void TKeyboardPlay::Resume() {
  if (!Paused_) return;
  Paused_ = false;
  if (MarkShown_) Board_.Redraw(FocusCell_);
}
