#pragma once
// The board as screen readers see it: nine cells, each named by row, column and what stands
// in it, in the current language.
class TfrmMain;

// Installs the accessibility factory for the main window (once per program).
void InstallBoardAccessibility();

// Tells screen readers that cell `cell` (1 to 9) of `window` changed; 0 for all nine.
void NotifyCellChanged(TfrmMain* window, int cell);
