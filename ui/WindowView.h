#pragma once
// What the screen-reader code reads of the game window: the stones, the keyboard's mark, the
// settings the words depend on (the language, the player's name), and the popup menu with the
// row of each of its items. It reads only; what it tells, it tells through the window's own
// notices (BoardAccessible.h).
#include <cstdint>

class QAction;
class QMenu;
class QObject;
struct TMenuItem;
struct TSettings;

class IWindowView {
 public:
  // The language and the player's name, as the board's and the menu's words use them.
  virtual const TSettings& Settings() const = 0;
  // What stands in cell 1 to 9: 0 nothing, else the stone (text/CellNames.h).
  virtual std::uint8_t Owner(int cell) const = 0;
  // The cell under the keyboard's focus mark, and whether the mark shows.
  virtual int FocusCell() const = 0;
  virtual bool FocusMarkShown() const = 0;
  // The popup menu, and the row of one of its items; null for any other action.
  virtual QMenu* Menu() const = 0;
  virtual const TMenuItem* MenuRow(const QAction* action) const = 0;

 protected:
  ~IWindowView() = default;
};

// The view of `object` when it is the game window; null for anything else, and for the window
// once it is being destroyed.
const IWindowView* WindowViewOf(const QObject* object);
