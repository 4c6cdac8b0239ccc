#pragma once
// The popup menu's items, one row each, in menu order. The window builds the menu, sets the
// captions and the marks and runs the commands from these rows; the screen reader's view takes
// each item's kind and shortcut from them.
#include <QKeyCombination>
#include <optional>
#include <span>
#include <string>

#include "access/WindowView.h"
#include "engine/Settings.h"
#include "text/TextSlots.h"

class QAction;
class TfrmMain;

enum class TMenuKind { Command, Radio, Check, Separator };

// The pairs of radio items: exactly one of each is marked.
enum class TMenuPair { None, Starter, Language };

struct TMenuItem {
  const char* Name;          // the component's name
  QAction* TfrmMain::*Item;  // the window's member that holds it
  TMenuKind Kind;
  TMenuPair Pair;
  TTextSlot Text;                    // its caption, in the current language (not for separators)
  bool AfterName;                    // the caption follows the player's name
  QKeyCombination Key;               // the shortcut, with the menu closed as well; none when Shown is null
  const char* Shown;                 // the shortcut as the menu shows it: the toolkit's German key names
  bool (*Marked)(const TSettings&);  // radio and check items: whether the mark shows
  void (*Click)(TfrmMain& window, QAction* sender);  // the command; none for separators
};

// Every item of the menu, in menu order.
std::span<const TMenuItem> MenuItems();

// The caption of a row other than a separator, in the language of `settings`, with "&" before
// its access key ("&&" for a plain "&"), and without the shortcut that the menu shows after it.
std::string MenuCaption(const TMenuItem& row, const TSettings& settings);

// The row of `action` in `window`'s menu; null for any other action.
const TMenuItem* MenuItemOf(const TfrmMain& window, const QAction* action);

// What `action` of `window`'s menu is to the screen reader, in the language of `settings`;
// nothing for any other action.
std::optional<TSpokenItem> SpokenMenuItem(const TfrmMain& window, const QAction* action, const TSettings& settings);
