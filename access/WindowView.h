#pragma once
// What the screen-reader code reads of the game window: the stones, the keyboard's mark, the
// settings the words depend on (the language, the player's name), and the popup menu with what
// each of its items is. It reads only; what it tells, it tells through the window's own notices
// (BoardAccessible.h). The window hands its view in (SetWindowView); nothing else of the window
// is known here.
#include <cstdint>
#include <optional>
#include <string>

class QAction;
class QMenu;
class QObject;
class QWidget;
struct TSettings;

// What a menu item is to the screen reader.
enum class TItemKind { Command, Radio, Check, Separator };

struct TSpokenItem {
  TItemKind Kind = TItemKind::Command;
  // The caption in the current language, with "&" before its access key ("&&" for a plain "&");
  // empty for a separator.
  std::string Caption;
  // The shortcut as the menu shows it ("Strg+U"); null for none.
  const char* Shortcut = nullptr;
};

class IWindowView {
 public:
  // The language and the player's name, as the board's and the menu's words use them.
  virtual const TSettings& Settings() const = 0;
  // What stands in cell 1 to 9: 0 nothing, else the stone (text/CellNames.h).
  virtual std::uint8_t Owner(int cell) const = 0;
  // The cell under the keyboard's focus mark, and whether the mark shows.
  virtual int FocusCell() const = 0;
  virtual bool FocusMarkShown() const = 0;
  // The popup menu, and what one of its items is; nothing for any other action.
  virtual QMenu* Menu() const = 0;
  virtual std::optional<TSpokenItem> MenuItem(const QAction* action) const = 0;

 protected:
  ~IWindowView() = default;
};

// `window` is the game window and `view` how it reads, from now on; null takes the view back,
// which the window does before its members go. The first call installs the screen reader's
// objects for the game window and its menu.
void SetWindowView(QWidget* window, const IWindowView* view);

// The view of `object` when it is a game window that has handed its view in; null otherwise.
const IWindowView* WindowViewOf(const QObject* object);
