#pragma once
// The game menu's items as screen readers see them: the caption and the access key as the
// window's view tells them (WindowView.h), and the shortcut as the item's accelerator;
// the two pairs of choices as radio items and the strong mode as a check item, each with its mark.
#include <QString>

// Installs the accessibility factory for the game menu's items (once per program;
// SetWindowView does it).
void InstallMenuAccessibility();

// A caption as spoken: without the access-key marks ("&&" is "&").
QString SpokenCaption(const QString& caption);
