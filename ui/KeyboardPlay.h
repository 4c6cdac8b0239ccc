#pragma once
// Play without a mouse: the digits place a stone straight away, the arrows move a focus mark
// over the board, and Space or Enter places on the marked cell.
#include <QKeyEvent>
#include <cstdint>
#include <functional>

class TKeyboardPlay {
 public:
  // What keyboard play does to the board, handed in by the window.
  struct TBoard {
    std::function<void(std::uint8_t cell)> Press;  // a press on the cell, as by the mouse
    std::function<void(int cell)> Redraw;          // the cell's square shows the mark, or no longer does
    std::function<void(int cell)> MarkMoved;       // the mark shows on the cell now
  };

  explicit TKeyboardPlay(TBoard board) : Board_(std::move(board)) {}

  // A key the board took, `repeat` when a held key repeats: true when it is one of the play's
  // keys and has been acted on.
  bool Key(const QKeyEvent& event, bool repeat);
  // The mark goes, as when the mouse plays; it comes back at the same cell.
  void HideMark();
  // A game's end: the mark leaves the board while the result shows (true when it showed and
  // goes now), and Resume brings it back at its cell, silently, for the next game.
  bool Pause();
  void Resume();

  // The cell under the mark, and whether it shows.
  int FocusCell() const { return FocusCell_; }
  bool MarkShown() const { return MarkShown_ && !Paused_; }

 private:
  void ShowMark(int cell);

  TBoard Board_;
  int FocusCell_ = 5;  // the first arrow shows it on the centre
  bool MarkShown_ = false;
  bool Paused_ = false;
};
