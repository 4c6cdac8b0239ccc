#pragma once
// The game window as screen readers see it: a window named by its title, holding the board,
// a table of three rows and three columns whose cells are named by row, column and what stands
// in them, in the current language; and a notice that speaks the stones as they are placed.
class QWidget;

// Installs the accessibility factory for the game window, and has the active window named to
// the screen reader once Qt's bridge to it is up (once per program; SetWindowView does it).
void InstallBoardAccessibility();

// `window` is the game window (its view: WindowView.h); for any other widget these do nothing.

// Tells screen readers that cell `cell` (1 to 9) of `window` changed; 0 for all nine.
void NotifyCellChanged(QWidget* window, int cell);

// The keyboard's mark moved to `cell` (or appeared there): the screen reader's focus follows it.
void NotifyFocusCell(QWidget* window, int cell);

// A stone came onto `cell`. The stones placed in one go (the player's and the computer's answer)
// are spoken together, in that order, once control is back in the event loop, or earlier by
// SpeakPlacedStones.
void AnnounceStone(QWidget* window, int cell);

// Line `line` (1 to 8) ended the game: it is named after the stones that completed it.
void AnnounceLine(QWidget* window, int line);

// Speaks the stones not yet spoken now: before a box that would talk over them.
void SpeakPlacedStones(QWidget* window);

// The language changed: the board and every cell have new names.
void NotifyLanguageChanged(QWidget* window);
